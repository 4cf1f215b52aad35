// The sample match values a data preview writes into bound elements.

export interface PreviewTarget {
  role: string
}

export type PreviewPatch = { text?: string; fill?: string }

const SAMPLES: Readonly<Record<string, PreviewPatch>> = {
  homeTeamNameText: { text: '北京首钢', fill: '#ffffff' },
  guestTeamNameText: { text: '上海久事', fill: '#ffffff' },
  homeTeamBgBox: { fill: '#1a5fb4' },
  guestTeamBgBox: { fill: '#a51d2d' },
  homeTeamScoreText: { text: '98' },
  guestTeamScoreText: { text: '87' },
  matchStageText: { text: '第三节' },
  sectionTimeText: { text: '05:32' },
  offenseTimeText: { text: '14' },
}

const FOULS: Readonly<Record<string, number>> = { homeTeamFoulRect: 3, guestTeamFoulRect: 2 }

/** One patch per target (in tree order), or null where the element keeps its look. */
export function previewPatches(targets: readonly PreviewTarget[]): (PreviewPatch | null)[] {
  const boxes: Record<string, number[]> = {}
  targets.forEach((target, i) => {
    if (target.role in FOULS) (boxes[target.role] ??= []).push(i)
  })
  const out = targets.map((target) => (SAMPLES[target.role] ? { ...SAMPLES[target.role] } : null))
  for (const [role, indices] of Object.entries(boxes)) {
    const count = FOULS[role]
    indices.forEach((index, k) => {
      const fill = k < count ? (k === indices.length - 1 ? 'red' : 'orange') : 'white'
      out[index] = { fill }
    })
  }
  return out
}
