// The live room repeats every scene switch to every device of the room, this one included. The switches
// this page sent are remembered until their echo comes back, so that an echo is never replayed to the
// console: after the console switched 1 then 2, replaying "1" and then "2" would make the output flicker.
import type { BroadcastState, SentSwitch } from './state'

/** An echo that has not come back by then is taken as lost; a later switch to the scene is applied. */
export const switchEchoWindowMs = 10_000
const rememberedAtMost = 32

export function rememberSentSwitch(state: BroadcastState, type: SentSwitch['type'], sceneId: number): SentSwitch {
  const sent: SentSwitch = { type, sceneId, at: Date.now() }
  state.sentSwitches.push(sent)
  if (state.sentSwitches.length > rememberedAtMost) state.sentSwitches.shift()
  return sent
}

/** A switch the cloud refused has no echo to wait for. */
export function forgetSentSwitch(state: BroadcastState, sent: SentSwitch): void {
  state.sentSwitches = state.sentSwitches.filter((entry) => entry !== sent)
}

/** True when the room message is the echo of a switch this page sent; the echo is consumed. */
export function takeSwitchEcho(state: BroadcastState, type: SentSwitch['type'], sceneId: number): boolean {
  const now = Date.now()
  state.sentSwitches = state.sentSwitches.filter((entry) => now - entry.at < switchEchoWindowMs)
  const index = state.sentSwitches.findIndex((entry) => entry.type === type && entry.sceneId === sceneId)
  if (index < 0) return false
  state.sentSwitches.splice(index, 1)
  return true
}
