// The sports the hall knows, in the order the event square offers them as its filter.
import { t } from '@/shell/catalogue'

export interface Sport {
  key: string
  // In the window's interface language, read when shown.
  readonly label: string
}

function sport(key: string): Sport {
  return {
    key,
    get label() {
      return t(`main.sports.${key}`)
    },
  }
}

export const sports: readonly Sport[] = [
  sport('football'),
  sport('basketball'),
  sport('volleyball'),
  sport('tennis'),
  sport('table_tennis'),
  sport('badminton'),
  sport('baseball'),
  sport('boxing'),
  sport('swimming'),
  sport('athletics'),
  sport('esports'),
  sport('cycling'),
]

// A card names its sport by the table's label when the key is known, else by the value itself.
export function sportLabel(value: string | null | undefined): string {
  if (!value) return t('main.unknown')
  return sports.find((sport) => sport.key === value)?.label ?? value
}
