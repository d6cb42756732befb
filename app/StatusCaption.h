// The caption animation of the main dialog: a status line that says whether
// the game window is being watched or still searched for.
#pragma once

// Caption for the tracking tick whose counter is `*statusTick` at its start,
// or null when the caption stays as it is (odd counts). At 26 the counter is
// set back to 0 first. The texts are code page 936 bytes in the Windows tree.
const char* StatusCaption(int* statusTick, bool gameWindowValid);
