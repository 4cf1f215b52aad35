// The mobile app's side of remote control, for tests and for watching the PC by hand: a headless Chromium
// page that offers to receive video and opens the "control" channel, while this process plays the cloud
// between it and the PC (the phone's signals are pushed on the PC's cloud socket; the PC's posts are read
// from the stand-in's request log).
'use strict'

const fs = require('node:fs')
const os = require('node:os')
const path = require('node:path')
const puppeteer = require('puppeteer-core')
const { waitFor } = require('./host')

const chromiumPath = process.env.PHONE_CHROMIUM || '/usr/bin/chromium'
const phoneUserId = 1001 // the same account's app
const answerPath = '/user/live/remote/main/init-connection'
const candidatePath = '/user/live/remote/main/exchange-ice-candidate'

// Runs in the phone's page. The PC raises the H.264 level only on payload types 98 (42e01f) and 103
// (42001f), so the offer puts those profiles there, swapping whatever held the numbers (rtx "apt" too).
function installPhone() {
  const swapPayloads = (sdp, profile, target) => {
    const lines = sdp.split('\r\n')
    const fmtp = lines.find((l) => /^a=fmtp:\d+ /.test(l) && l.includes('packetization-mode=1') && l.includes(`profile-level-id=${profile}`))
    if (!fmtp) return sdp
    const from = fmtp.slice('a=fmtp:'.length).split(' ')[0]
    const to = String(target)
    if (from === to) return sdp
    const swap = (pt) => (pt === from ? to : pt === to ? from : pt)
    return lines
      .map((line) => {
        if (line.startsWith('m=video ')) {
          const parts = line.split(' ')
          return [...parts.slice(0, 3), ...parts.slice(3).map(swap)].join(' ')
        }
        const attribute = /^a=(rtpmap|fmtp|rtcp-fb):(\d+)(.*)$/.exec(line)
        if (!attribute) return line
        const rest = attribute[3].replace(/apt=(\d+)/, (_, pt) => `apt=${swap(pt)}`)
        return `a=${attribute[1]}:${swap(attribute[2])}${rest}`
      })
      .join('\r\n')
  }

  const phone = {
    pc: null,
    channel: null,
    videoElement: null,
    messages: [],
    candidates: [],
    held: [],
    state: 'new',
    channelState: 'none',
    async offer() {
      const pc = new RTCPeerConnection({ iceServers: [] })
      phone.pc = pc
      const transceiver = pc.addTransceiver('video', { direction: 'recvonly' })
      // Without a preference Chromium puts VP8 first and the PC answers with it.
      const codecs = RTCRtpReceiver.getCapabilities('video').codecs
      const h264 = codecs.filter((c) => c.mimeType === 'video/H264' && /packetization-mode=1/.test(c.sdpFmtpLine || ''))
      transceiver.setCodecPreferences([...h264, ...codecs.filter((c) => !h264.includes(c))])
      const channel = pc.createDataChannel('control')
      phone.channel = channel
      channel.onopen = () => (phone.channelState = 'open')
      channel.onclose = () => (phone.channelState = 'closed')
      channel.onmessage = (event) => phone.messages.push(String(event.data))
      pc.onicecandidate = (event) => {
        if (event.candidate) phone.candidates.push(event.candidate.toJSON())
      }
      pc.oniceconnectionstatechange = () => (phone.state = pc.iceConnectionState)
      pc.ontrack = (event) => {
        const video = document.createElement('video')
        video.muted = true
        video.autoplay = true
        video.srcObject = event.streams[0] || new MediaStream([event.track])
        document.body.appendChild(video)
        phone.videoElement = video
        void video.play().catch(() => undefined)
      }
      const offer = await pc.createOffer()
      const sdp = swapPayloads(swapPayloads(offer.sdp, '42e01f', 98), '42001f', 103)
      await pc.setLocalDescription({ type: 'offer', sdp })
      return pc.localDescription.sdp
    },
    async answer(sdp) {
      await phone.pc.setRemoteDescription({ type: 'answer', sdp })
      for (const candidate of phone.held.splice(0)) await phone.pc.addIceCandidate(candidate)
    },
    // The PC's candidates may come before its answer: adding one then fails.
    async addCandidate(candidate) {
      if (!phone.pc.remoteDescription) phone.held.push(candidate)
      else await phone.pc.addIceCandidate(candidate)
    },
    send(type, data) {
      phone.channel.send(JSON.stringify({ type: 'text', data: JSON.stringify(data === undefined ? { type } : { type, data }) }))
    },
    takeCandidates: () => phone.candidates.splice(0),
    async video() {
      const stats = await phone.pc.getStats()
      let found = null
      stats.forEach((s) => {
        if (s.type === 'inbound-rtp' && s.kind === 'video') found = s
      })
      const codec = found && found.codecId ? stats.get(found.codecId) : null
      return {
        frameWidth: found ? found.frameWidth || 0 : 0,
        frameHeight: found ? found.frameHeight || 0 : 0,
        framesDecoded: found ? found.framesDecoded || 0 : 0,
        framesPerSecond: found ? found.framesPerSecond || 0 : 0,
        bytesReceived: found ? found.bytesReceived || 0 : 0,
        codec: codec ? codec.mimeType : '',
      }
    },
    close() {
      phone.pc && phone.pc.close()
      phone.state = 'closed'
    },
  }
  window.phone = phone
}

async function launchPhone() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'velko-phone-'))
  const args = ['--no-sandbox', '--disable-features=WebRtcHideLocalIpsWithMdns']
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args, userDataDir })
  const [page] = await browser.pages()
  await page.evaluate(installPhone)
  return { browser, page, userDataDir }
}

// The cloud as the phone's side needs it: the stand-in of this process (support/cloud.js), or one in
// another process (tools/run-app.sh) reached through its control routes at apiUrl.
function cloudLink(cloud) {
  if (typeof cloud === 'string') {
    const control = (name, body = {}) =>
      fetch(`${cloud}/__control/${name}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
        .then((response) => response.json())
        .then((reply) => reply.data)
    return { requests: () => control('requests'), push: (message, options) => control('push', { message, ...options }) }
  }
  return { requests: async () => cloud.requests, push: async (message, options) => cloud.push(message, options) }
}

// A phone watching the PC signed in as user 1001, with the stand-in cloud `cloud` between them.
async function startPhone(cloud) {
  const link = cloudLink(cloud)
  const { browser, page, userDataDir } = await launchPhone()
  const push = (data) => link.push({ type: 'mainWebRTCMessage', data: { from_user_id: phoneUserId, ...data } }, { userId: phoneUserId })
  const posted = async (path) => (await link.requests()).filter((r) => r.method === 'POST' && r.path === path)
  let sentCandidates = 0
  let relayTimer = null
  let closed = false

  // The PC's candidates from its posts, and the phone's own, are carried across while both live.
  async function relay() {
    if (closed) return
    try {
      const fromPc = await posted(candidatePath)
      for (const request of fromPc.slice(sentCandidates)) await page.evaluate((c) => window.phone.addCandidate(c), request.body.iceData)
      sentCandidates = fromPc.length
      const own = await page.evaluate(() => window.phone.takeCandidates())
      for (const iceData of own) await push({ type: 'candidate', iceData })
    } catch {
      // The phone's page is gone.
    }
    if (!closed) relayTimer = setTimeout(relay, 100)
  }

  const phone = {
    browser,
    page,
    userId: phoneUserId,
    answers: () => posted(answerPath),
    pcCandidates: () => posted(candidatePath),
    // Offers, waits for the PC's answer and sets it; the candidates then flow until the phone closes.
    async connect(timeoutMs = 30000) {
      const answered = (await phone.answers()).length
      sentCandidates = (await phone.pcCandidates()).length
      const sdp = await page.evaluate(() => window.phone.offer())
      await push({ type: 'offer', data: { sdp, type: 'offer' } })
      const answer = await waitFor("the PC's answer", async () => (await phone.answers())[answered], timeoutMs)
      await page.evaluate((s) => window.phone.answer(s), answer.body.data.sdp)
      if (relayTimer === null) void relay()
      await waitFor('the connection and its control channel', () =>
        page.evaluate(() => ['connected', 'completed'].includes(window.phone.state) && window.phone.channelState === 'open'), timeoutMs)
      return answer.body
    },
    send: (type, data) => page.evaluate((t, d) => window.phone.send(t, d), type, data),
    messages: () => page.evaluate(() => window.phone.messages.map((m) => JSON.parse(m))),
    // Replies as the app reads them: the inner record of every {"type":"text"} message.
    replies: async () => (await phone.messages()).filter((m) => m.type === 'text').map((m) => JSON.parse(m.data)),
    video: () => page.evaluate(() => window.phone.video()),
    // The picture the phone shows, as a PNG file.
    snapshot: (file) => page.screenshot({ path: file }),
    hangUp: () => page.evaluate(() => window.phone.close()),
    async close() {
      closed = true
      clearTimeout(relayTimer)
      await browser.close().catch(() => undefined)
      // Puppeteer 14 leaves a profile it was handed behind.
      fs.rmSync(userDataDir, { recursive: true, force: true })
    },
  }
  return phone
}

// By hand, beside tools/run-app.sh signed in as the stand-in's account:
//   node tests/e2e/support/phone.js [source id, default screen:1] [PNG file, default phone.png]
// The phone watches the source and writes what it sees to the file every two seconds until Ctrl-C.
async function watch() {
  const { buildOrigins } = require('./cloud')
  const [source = 'screen:1', file = 'phone.png'] = process.argv.slice(2)
  const phone = await startPhone(buildOrigins().cloudApiOrigin)
  process.once('SIGINT', () => void phone.close().then(() => process.exit(0)))
  await phone.connect()
  await fillWithVideo(phone)
  await phone.send('switch-float-window', { window_id: source })
  for (;;) {
    const video = await phone.video()
    process.stdout.write(`${video.codec} ${video.frameWidth}x${video.frameHeight} ${video.framesPerSecond} fps\n`)
    await phone.snapshot(file)
    await new Promise((resolve) => setTimeout(resolve, 2000))
  }
}

// The video fills the page so a snapshot shows the picture.
async function fillWithVideo(phone) {
  await phone.page.setViewport({ width: 960, height: 540 })
  await phone.page.addStyleTag({ content: 'html,body{margin:0;background:#000}video{width:100vw;height:100vh}' })
}

if (require.main === module) {
  watch().catch((error) => {
    process.stderr.write(`${error.stack || error}\n`)
    process.exit(1)
  })
}

module.exports = { startPhone, launchPhone, installPhone, phoneUserId, cloudLink }
