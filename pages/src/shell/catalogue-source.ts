// Every text of the application, merged from the shell's groups and every area's group. Add an area's
// module to `areaGroups` when it has texts. This module is data only: the build replaces it with the same
// catalogue already compiled, so the windows carry no message compiler (the tests read it as written).
import { buildCatalogue, commonMessages, toolboxMessages } from './messages'
import loginMessages from '@/login/messages'
import mainMessages from '@/hall/messages'
import updaterMessages from '@/updater/messages'
import liveMessages from '@/live/messages'
import gamesMessages from '@/matches/messages'
import designerMessages from '@/designer/messages'
import cameraMessages from '@/cameras/messages'
import toolPageMessages from '@/help/messages'
import cashierMessages from '@/cashier/messages'
import remoteMessages from '@/remote/messages'
import techstatsMessages from '@/techstats/messages'
import certificationMessages from '@/certification/messages'
import userCenterMessages from '@/user-center/messages'
import assistantMessages from '@/assistants/messages'

const areaGroups = [
  loginMessages,
  mainMessages,
  updaterMessages,
  liveMessages,
  gamesMessages,
  cameraMessages,
  toolPageMessages,
  cashierMessages,
  remoteMessages,
  techstatsMessages,
  designerMessages,
  certificationMessages,
  userCenterMessages,
  assistantMessages,
]

export const catalogue = buildCatalogue([commonMessages, toolboxMessages, ...areaGroups])
