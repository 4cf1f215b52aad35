// The catalogue's groups in two parts. Every window starts with the texts its first views show (the
// launch and sign-in views, the title bar and the messages every page shares); the areas' texts load with
// the first route that needs them, or while a window waits, so that no window parses them before its
// first paint. Add an area's module to `areaGroups` when it has texts. Data only: the build compiles each
// part ahead of time (`catalogue-start-source.ts`, `catalogue-area-source.ts`).
import { commonMessages, toolboxMessages } from './messages'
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

export const startGroups = [commonMessages, toolboxMessages, loginMessages]

export const areaGroups = [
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
