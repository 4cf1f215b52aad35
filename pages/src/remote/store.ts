// The main window's remote-control store: the real bridge, cloud client and canvases wired to the peer's
// rules.
import { defineStore } from 'pinia'
import { invoke, listen, pageConfig } from '@/bridge'
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'
import { t } from '@/shell/catalogue'
import { emitToAll } from '@/shell/window-client'
import { iceServersFrom } from './ice-servers'
import { browserMedia } from './media'
import { WebRTCPeer } from './peer'
import { createRemoteControl } from './session'

export const useMainWebRTCStore = defineStore('mainWebRTCInfo', () =>
  createRemoteControl({
    host: { invoke, listen, emitToAll },
    post: (path, body) => cloudApi.post(path, body, { showErrorMessage: false }),
    paths: { initConnection: apiPaths.remote.mainInitConnection, exchangeIceCandidate: apiPaths.remote.mainExchangeIceCandidate },
    createPeer: (role) => new WebRTCPeer(role, { defaultIceServers: iceServersFrom(pageConfig().iceServers) }),
    media: browserMedia,
    noSourcesText: () => t('remote.noSources'),
  }),
)
