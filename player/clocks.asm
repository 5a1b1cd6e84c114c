; The console's clocks, for both TV standards: the TIA's colour clock, in
; Hz, of which the CPU runs at a third. The player's sources take their
; timing from here, and the build gives the same numbers to the console
; model and the tests (player/console/clocks.h), so there is one place that
; says how fast a console runs.
NTSC_COLOUR_CLOCK = 3579545
PAL_COLOUR_CLOCK = 3546894
