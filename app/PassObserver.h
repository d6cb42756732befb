// The steps of one analysis pass, reported in this order to an observer set on
// the main dialog: measuring tools time the pass's own steps with it. The
// program itself sets none.
#pragma once

enum class PassStep {
    kOverlayHidden,  // the last overlay is hidden (or there was none)
    kWaited,         // the screen had time to show the game instead of it
    kCaptured,       // the window is copied from the screen
    kExtracted,      // both luminance planes are made
    kMarked,         // the planes are now the MarkImage and the DiffMap
    kOverlayShown,   // the new overlay is up
    kFinished,       // the automatic clicks (if any) are done, the planes freed
};

class PassObserver {
public:
    virtual ~PassObserver() = default;
    // Called on the user-interface thread, within the pass.
    virtual void OnPassStep(PassStep step) = 0;
};
