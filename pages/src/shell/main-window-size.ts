// The main window's sizes: the hall's, and the smallest at which the hall's layout still holds (the match
// bars keep both team names, the user panel its counts); the sign-in page's narrow one is its only size.
export const hallWindowSize = { width: 980, height: 650 }
export const hallMinimumSize = { width: 860, height: 560 }
export const signInWindowSize = { width: 360, height: 560 }
