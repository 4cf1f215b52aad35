// Every text the areas show comes from the catalogue and reads as English in English mode: each Chinese key
// has an English entry in English punctuation, and no page source writes interface text outside the
// catalogues.
import { readFileSync } from 'node:fs'
import { join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'
import { catalogue } from './catalogue-source'
import { leaves, pageSources } from './catalogue-walk'
import type { MessageTree } from './messages'

const chinese = /[\u3400-\u9fff]/
// Full-width marks that belong to Chinese sentences only.
const fullWidth = /[：；，。！？《》「」『』【】（）]/

describe('the English catalogue', () => {
  const zh = leaves(catalogue['zh-cn'] as MessageTree)
  const en = leaves(catalogue.en as MessageTree)

  it('has an entry for every Chinese text', () => {
    expect([...zh.keys()].filter((key) => !en.has(key))).toEqual([])
  })

  it('holds no key the Chinese catalogue lacks, so no English text is left unused', () => {
    expect([...en.keys()].filter((key) => !zh.has(key))).toEqual([])
  })

  it('is written in English with English punctuation', () => {
    const wrong = [...en].filter(([, text]) => chinese.test(text) || fullWidth.test(text)).map(([key, text]) => `${key}: ${text}`)
    expect(wrong).toEqual([])
  })
})

// Sources that may hold Chinese outside the catalogues, each for its reason: data the cloud, the director
// console or the statistics schemas define in Chinese (and the tables that read it), log lines for the
// developers, and texts that are values rather than interface texts.
const allowed: Record<string, string> = {
  'matches/periods.ts': 'period names are the console\'s and the schemas\' data',
  'material-doc/roles.ts': 'material roles are the document format\'s names',
  'material-doc/test-fixtures.ts': 'test data',
  'live/test-fakes.ts': 'test data',
  'live/console-events.ts': 'material_edit trace lines for the developers',
  'live/failures.ts': 'the cloud\'s reply text it recognises',
  'live/match-feed.ts': 'team labels the console draws on the score bar',
  'live/scene-sync.ts': 'the material name the console shows',
  'cameras/camera-api.ts': 'an error thrown to the log',
  'matches/games-api.ts': 'request errors raised to the log',
  'matches/match-api.ts': 'request errors raised to the log',
  'matches/types.ts': 'comments on the cloud\'s fields',
  'matches/match-view.ts': 'the period the cloud sends',
  'shell/fonts.ts': 'font family names',
  'launch/cube.ts': 'a comment',
  'shell/tool-windows.ts': 'the registry\'s names, the window system\'s titles; the title bars show them from the catalogue',
  'cameras/camera-rows.ts': 'the names the store hands on, and the patterns that show them translated',
  'updater/update-flow.ts': 'log lines',
  'shell/window-client.ts': 'log lines',
  'designer/canvas/setup.ts': 'the first text of a new text element',
  'designer/canvas/edits.ts': 'undo-history labels for the developers',
  'designer/canvas/layers.ts': 'undo-history labels for the developers',
  'designer/canvas/overlay.ts': 'undo-history labels for the developers',
  'designer/canvas/warp-wiring.ts': 'undo-history labels for the developers',
  'designer/history.ts': 'undo-history labels for the developers',
  'designer/use-designer.ts': 'undo-history labels for the developers',
  'designer/font-options.ts': 'font family names',
  'designer/preview.ts': 'sample match data of the preview',
  'designer/store.ts': 'the name a new material is stored with',
  'hall/plaza.ts': 'the quotes around an event name, chosen by the language',
  'techstats/stat-names.ts': 'the statistics schemas\' names it recognises',
  'techstats/periods.ts': 'the period table\'s label for a match that has not started',
  'techstats/match-store.ts': 'the team names of an empty match record before the cloud\'s arrive',
  'live/camera-lists.ts': 'the camera name the phone app and the console know the user\'s own camera by',
  'live/live-streams.ts': 'source names the director console shows',
  'live/plaza-relays.ts': 'source names the director console shows',
  'live/remote-cameras.ts': 'source names the director console shows and the SRT errors the phone app shows',
  'remote/control.ts': 'the data channel\'s reply texts the phone app reads',
  'remote/peer.ts': 'failure texts the phone app reads',
  'remote/session.ts': 'failure texts the phone app reads',
  'materials/actions.ts': 'failure details for the log; the views show the catalogue\'s text for each failure code',
  'materials/rules.ts': 'the name stored for an obtained material without one, and the market\'s type names',
  'materials/balance-pay.ts': 'the cloud\'s reply text it recognises',
  'certification/detail-rules.ts': 'the labels of the cloud\'s form fields that mark names, ID numbers, phones and e-mail',
  'certification/formats.ts': 'the unit of Chinese follower counts (English counts thousands)',
}

// The lines of a source without its comments.
function codeLines(source: string): string[] {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/<!--[\s\S]*?-->/g, '').replace(/(^|[^:'"`])\/\/.*$/gm, '$1')
  return code.split('\n').map((line) => line.trim())
}

// Chinese in string literals and in template text; comments do not count.
function chineseTexts(source: string): string[] {
  // Font family names are names, not texts.
  return codeLines(source).filter((line) => chinese.test(line) && !/font-family/.test(line))
}

describe('the page sources', () => {
  it('write no interface text outside the catalogues', () => {
    const root = join(__dirname, '..')
    const found: string[] = []
    for (const file of pageSources(root, /messages\.ts$/)) {
      const name = relative(root, file)
      if (name in allowed) continue
      for (const line of chineseTexts(readFileSync(file, 'utf8'))) found.push(`${name}: ${line}`)
    }
    expect(found).toEqual([])
  })

  // A full-width mark written beside a catalogue text would follow its English too ("Author：").
  it('write no full-width punctuation outside the catalogues', () => {
    const root = join(__dirname, '..')
    const found: string[] = []
    for (const file of pageSources(root, /messages\.ts$/)) {
      const name = relative(root, file)
      if (name in allowed) continue
      for (const line of codeLines(readFileSync(file, 'utf8'))) if (fullWidth.test(line)) found.push(`${name}: ${line}`)
    }
    expect(found).toEqual([])
  })
})
