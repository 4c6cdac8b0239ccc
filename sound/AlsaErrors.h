#pragma once
// ALSA's library, which SDL falls back to when no sound server answers, prints each failure of
// its own to standard error, several lines for one device that cannot be opened (no sound
// card, say). Those lines say nothing a player can act on: the sound says once, in its own
// words, that the game plays silently.

// Hands libasound an error handler that drops its messages, for the rest of the run; loads the
// library (at run time, as SDL does, and the same one SDL opens) the first time. Without the
// library there is nothing to quiet. Thread-safe; before SDL's audio starts.
void QuietAlsaErrors();
