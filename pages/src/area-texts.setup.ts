// Every spec runs as a window does once its route has come up: with the areas' texts loaded.
import { loadAreaTexts } from '@/shell/catalogue'

await loadAreaTexts()
