; varnel's player for the Atari 2600: plays the song that varnel converted,
; two channels synthesized in software, over and over.
;
; The including file puts this at $f000 after "def.h" (BPM and the waveform
; symbols) and sets PAL to 1 for PAL machines (0 or undefined: NTSC); the
; song ("music.asm") and the note table of the TV standard follow it. The
; reset and IRQ vectors point at `start`.
;
; How it plays
; - Samples. The note tables are made for one sample every 88.055 CPU
;   cycles; the player writes both channels' levels every 88 cycles, in
;   slots that take the same cycles whatever the channels play. A frame is
;   a whole number of slots and the cycles left over (a PAL frame has an
;   odd slot more, which writes no levels but steps the channels), so both
;   standards keep within 2 cents of the tables' rate.
; - Steps. A channel's waveform is a table of levels ($ff or 0, ANDed with
;   its volume) that a pointer walks through. Slots come in pairs: the
;   first adds twice the note's share (65536 less the note value) to a
;   16-bit sum, and its carry moves the pointer a step on for the pair's
;   second slot, the 17th bit a step more for the next pair's first. A
;   channel at its top note steps on nearly every slot, and it costs what a
;   silent channel costs.
; - The song's work (ticks, events, patterns, a table's end) runs in what
;   the slots leave over: one unit a pair, of UNIT_SLOT cycles with the wait
;   after it, a coroutine that yields at the end of every unit. The
;   assembler counts every unit and pads it to its slot, so the samples
;   never move; from the units it counts how long an event takes to start,
;   and holds that against 2 ms.
; - Ticks. A tick falls due when the frame count and the pairs in the frame
;   reach the tick's place, which moves on by the tempo's share of frames,
;   pairs and 65536ths of a pair from tick to tick: the song keeps its time
;   exactly, however long the work takes.
; - Picture. VSYNC goes on at a fixed slot of each frame and off 3 lines
;   later; the screen is black.
;
; The pattern stream, as varnel writes it: per event a duration byte (bits
; 7-2: ticks - 1; bit 0: channel 1 unchanged; bit 1: channel 2 unchanged),
; then two bytes per changed channel: volume * 8 + waveform symbol, note
; index.

        !ifndef PAL { PAL = 0 }
        !if BPM < 1 { !error "BPM 0 can't be played: give the song a default BPM from 1 to 255" }
        !source "clocks.asm"

; ---- TIA registers
VSYNC   = $00
WSYNC   = $02
AUDV0   = $19
AUDV1   = $1a

; ---- the pattern stream's format
DURATION_SHIFT  = 2             ; the duration byte: ticks - 1 above the two "unchanged" bits
UNCHANGED_1     = 1             ; channel 1 unchanged
UNCHANGED_2     = 2             ; channel 2 unchanged
WAVEFORM_MASK   = 7             ; an entry's first byte: volume * 8 + waveform symbol
VOLUME_SHIFT    = 3
ENTRY_BYTES     = 2             ; a changed channel's entry

; ---- counting cycles
; `+t n` after an instruction on a timed path adds its n cycles to T, the
; count of the path so far.
!macro t .n { !set T = T + .n }
; A branch taken into another page takes a cycle more: on a timed path that
; must not happen. (Placed right after the branch: * is where it goes on.)
!macro same_page .target {
        !ifdef .target {
                !if >* != >.target { !error "a timed branch crosses a page at ", * }
        }
}
; Where paths meet within a unit they must have the same count: a taken
; branch records its count (`+to ~.c` right after it), the place where it
; lands takes it (`+from .c`) and, where a path arrives from before too,
; asserts it (`+at .c`).
!macro to ~.c { !set .c = T + 1 }
!macro from .c { !set T = .c }
!macro at .c { !if T != .c { !error "two paths meet after ", T, " and ", .c, " cycles" } }
; A fixed delay of .n cycles, 0 or 2 and more, in the fewest bytes: pairs
; of php and plp (7 cycles in 2 bytes), a `bit` (3), nops, and from 11
; cycles on maybe a loop before them, which leaves Y at 0. A, X and the
; flags keep, but for the loop's.
!macro delay_plan .n {                  ; DP_*: how, without a loop, in DP_BYTES
        !set DP_BYTES = 999
        !for .a, 0, .n / 7 {
                !for .b, 0, 1 {
                        !set .c = .n - 7 * .a - 3 * .b
                        !if .c >= 0 & (.c & 1) = 0 {
                                !if 2 * .a + 2 * .b + .c / 2 < DP_BYTES {
                                        !set DP_BYTES = 2 * .a + 2 * .b + .c / 2
                                        !set DP_A = .a
                                        !set DP_B = .b
                                        !set DP_C = .c / 2
                                }
                        }
                }
        }
}
!macro delay .n {
        !if .n = 1 { !error "a delay of 1 cycle" }
        !set .k = 0
        !if .n >= 11 {
                !set .k = (.n - 1) / 5          ; the loop: 5 * .k + 1 cycles
                !if .n - 5 * .k - 1 = 1 { !set .k = .k - 1 }
                +delay_plan .n - 5 * .k - 1
                !set .loop_bytes = 4 + DP_BYTES
                +delay_plan .n
                !if DP_BYTES <= .loop_bytes { !set .k = 0 }
        }
        !if .k > 0 {
                ldy #.k
-               dey
                bne -
                !if >* != >(* - 3) { !error "a delay loop crosses a page" }
                +delay_plan .n - 5 * .k - 1
        } else {
                +delay_plan .n
        }
        !if DP_A > 0 { !for .i, 1, DP_A { php : plp } }     ; (a !for from 1 to 0 would count down)
        !if DP_B > 0 { bit $80 }
        !if DP_C > 0 { !for .i, 1, DP_C { nop } }
        !set T = T + .n
}

; ---- timing
CYCLES_PER_LINE = 76
SLOT            = 88            ; a sample of both channels
!if PAL {
FRAME_LINES     = 312
CPU_HZ          = PAL_COLOUR_CLOCK / 3.0
NOTE_RATE       = 13426.860438292964
} else {
FRAME_LINES     = 262
CPU_HZ          = NTSC_COLOUR_CLOCK / 3.0
NOTE_RATE       = 13550.461694614496
}
FRAME_CYCLES    = FRAME_LINES * CYCLES_PER_LINE
FRAME_SLOTS     = FRAME_CYCLES / SLOT           ; (integer division)
FRAME_PAIRS     = FRAME_SLOTS / 2
EXTRA_SLOT      = FRAME_SLOTS & 1               ; PAL: an odd slot in every frame
REMAINDER       = FRAME_CYCLES - FRAME_SLOTS * SLOT
; The rate the samples come at, against the note tables' rate, in cents.
PITCH_CENTS     = 1200.0 / 0.6931471805599453 * ((FRAME_SLOTS * CPU_HZ / FRAME_CYCLES) / NOTE_RATE - 1.0)
        !if PITCH_CENTS < -2 | PITCH_CENTS > 2 { !error "the samples' rate is ", PITCH_CENTS, " cents from the note tables'" }

; ---- RAM
; Each channel's state is a block of CH bytes, channel 2's right after
; channel 1's, so that one piece of code serves both, with X = 0 or CH.
pt      = $80           ; the level's address in the waveform's table, for kA (2 bytes)
ptb     = $82           ;   and for kB (2 bytes; its high byte is pt's)
vol     = $84           ; the volume, ANDed with the level
lo      = $85           ; the sum, low byte
dlo     = $86           ;   a pair's share of it: 2 * (65536 - note value), low byte,
hi      = $87           ; the sum, high byte
dhi     = $88           ;   the share's high byte,
dtop    = $89           ;   and its 17th bit
seg     = $8a           ; the table's segment that pt is in
mlo     = $8b           ; a slot's share (65536 - note value), for PAL's odd slot
mhi     = $8c
CH      = $8d - pt      ; a channel's bytes
; The song
fcnt    = pt + 2 * CH   ; pairs left in the frame, counted down by kB
frames  = fcnt + 1      ; frames since the start (wrapping)
ntframe = fcnt + 2      ; the next tick's frame, complemented,
tq      = fcnt + 3      ;   the fcnt from which it is due in that frame,
tf0     = fcnt + 4      ;   and 65536ths of a pair (2 bytes)
tf1     = fcnt + 5
ticks   = fcnt + 6      ; ticks to the next event, less 1
dur     = fcnt + 7      ; the event's duration byte,
nflags  = fcnt + 8      ;   its "unchanged" bits, shifted out channel by channel
off     = fcnt + 9      ; the offset of the channel's entry, less 1
lim     = fcnt + 10     ; 255 less ptr's low byte
e1      = fcnt + 11     ; the channel's entry
e2      = fcnt + 12
ptr     = fcnt + 13     ; the event's first byte (2 bytes)
pend    = fcnt + 15     ; the low byte of where the pattern ends
seqpos  = fcnt + 16     ; the sequence's next entry
pnum    = fcnt + 17     ; the pattern's number, from 1
RAM_END = fcnt + 18
STACK   = 6             ; the song's place to go on, the frame's, and a unit's
        !if RAM_END > $100 - STACK { !error "the player's state leaves no room for the stack" }

; ---- the code: at $f000, so that where its branches fall doesn't depend on
; the song. The waveforms' tables follow it.
        !ifdef CODE_SHIFT { !fill CODE_SHIFT, $ea }     ; (to test the checks)
player_code_start

; A unit of the song's work: from kB's rts to the next kA (the kernel
; checks it).
UNIT_SLOT = 53
SLED_MAX = 14
; A unit ends with `+yield`: a jsr into the sled, whose return address the
; next kB's rts takes (or, `.ending` 3, a jmp, the song's place to go on
; being on the stack already). What the sled can't wait, the unit waits in
; place.
!macro sled_entry .ending {
        !ifdef UNIT_EXTRA { !set T = T + UNIT_EXTRA }   ; (to test the checks)
        !set .rest = UNIT_SLOT - T - .ending
        !if .rest < 2 | .rest = 3 { !error "a unit of the song's work ends ", 2 - .rest, " cycles too late for the sled (it needs 2, or 4 and more)" }
        !if .rest > SLED_MAX {
                !set .d = .rest - SLED_MAX
                !if .d = 1 | .rest - .d = 3 { !set .d = .d + 2 }
                +delay .d
                !set .rest = .rest - .d
        }
        !set SLED_ENTRY = sled_ldy + 3 - .rest
        !if .rest = 2 { !set SLED_ENTRY = sled_ldy }
}
!macro yield {
        +sled_entry 6
        jsr SLED_ENTRY
        !set T = 0
        !set UNITS = UNITS + 1
}
!set UNITS = 0
; A unit that other paths also go on with starts with the jmp that takes
; them there: 3 cycles in.
!macro yield_join_to .label {
        +yield
        jmp .label              : +t 3
}

; The sled: a unit jsr's into it to wait out the rest of its slot before
; kA, and to set Y to 0 for the kernel: 2, or 4 to SLED_MAX cycles by where
; it enters. A run of $c9 bytes is a run of `cmp #$c9`; entered a byte
; later it ends in `cmp $ea` instead of `cmp #$c5` and `nop`: the same
; bytes give every wait from 4 on.
sled    !fill SLED_MAX - 5, $c9
        !byte $c5, $ea
sled_ldy
        ldy #0

; ---- the kernel: a pair of slots, kA and kB.
; kA: both channels' levels at pt; then each channel's sum takes the pair's
; share: the carry steps pt once for kB's level (at ptb), the 17th bit once
; more for the next kA's. kB: the levels at ptb; the frame's pairs counted;
; on with the song's work for a unit, which comes back through the sled.
; Y is 0 throughout; C is clear where a sum is added to (kA clears it, and
; a step leaves it clear: pt never reaches a page's end, the song's work
; moves it back first).
        !set T = 0
kA      lda (pt),y              : +t 5  ; channel 1's level
        and vol                 : +t 3
        sta AUDV0               : +t 3
        lda (pt + CH),y         : +t 5  ; channel 2's
        and vol + CH            : +t 3
        sta AUDV1               : +t 3
        clc                     : +t 2
!for .c, 0, 1 {
        lda lo + .c * CH        : +t 3
        adc dlo + .c * CH       : +t 3
        sta lo + .c * CH        : +t 3
        lda hi + .c * CH        : +t 3
        adc dhi + .c * CH       : +t 3
        sta hi + .c * CH        : +t 3
        lda pt + .c * CH        : +t 3  ; the carry: a step, for kB
        adc #0                  : +t 2
        sta ptb + .c * CH       : +t 3
        adc dtop + .c * CH      : +t 3  ; the 17th bit: another, for the next kA
        sta pt + .c * CH        : +t 3
}
        !ifdef KERNEL_EXTRA { !set T = T + KERNEL_EXTRA }       ; (to test the checks)
        !if T != SLOT { !error "kA takes ", T, " cycles, not a slot's ", SLOT }
kB      lda (ptb),y             : +t 5
        and vol                 : +t 3
        sta AUDV0               : +t 3
        lda (ptb + CH),y        : +t 5
        and vol + CH            : +t 3
        sta AUDV1               : +t 3
        dec fcnt                : +t 5
        beq frame_j             : +t 2 : +same_page frame_j
        rts                     : +t 6  ; on with the song's work, where it yielded
T_UNIT  = T                             ; (a unit's start, from kA's)
frame_j jmp frame
T_FRAME = T_UNIT - 6 + 1 + 3            ; (the frame's start: the branch taken, and the jmp)
        !if T_UNIT != 2 * SLOT - UNIT_SLOT { !error "kB leaves ", 2 * SLOT - T_UNIT, " cycles a pair for the song's work, not UNIT_SLOT's ", UNIT_SLOT }

; ---- the song's work
; One sequence of units; X is the channel worked on (0 or CH) from unit to
; unit. A tick lasts TICK_FRAMES frames, TICK_PAIRS pairs and TICK_FRACTION
; 65536ths of a pair, a pair being a frame's FRAME_PAIRSth: over a song of
; hours it keeps time within a millisecond.
TICK_P_WHOLE    = 2.5 * CPU_HZ / BPM / FRAME_CYCLES * FRAME_PAIRS       ; pairs a tick
; (The frame count wraps at 256: at the slowest tempos the player counts
; half ticks, so that a tick's place is never 128 frames or more ahead.)
SUBTICKS        = 1 + (TICK_P_WHOLE > 100 * FRAME_PAIRS)
TICK_P          = TICK_P_WHOLE / SUBTICKS
TICK_FRAMES     = int(TICK_P / FRAME_PAIRS)
TICK_P_IN_FRAME = int((TICK_P - TICK_FRAMES * FRAME_PAIRS) * 65536 + 0.5)  ; (65536ths)
        !if TICK_P_IN_FRAME >= FRAME_PAIRS * 65536 { !error "a tick's pairs don't round within a frame" }
TICK_PAIRS      = TICK_P_IN_FRAME >> 16
TICK_FRACTION   = TICK_P_IN_FRAME & $ffff

; An indexed read of a song's table of .n bytes at Y (its place is known
; only with the song): if the table crosses a page, the reads past the
; crossing take a cycle more, and those before it are made to take it too
; (a branch to the next instruction: 3 cycles taken, 2 not). The same
; four bytes either way (`cpy #0 : bcs`, always taken, where it doesn't
; cross). C changes.
!macro y_crossing .table, .n {
        !set .crosses = >.table != >(.table + .n - 1)
        cpy #.crosses * (<-.table)      : +t 2
        !byte $b0 - .crosses * $20, 0   : +t 3
}
; A read of the pattern at Y + 1, Y counting on: past a page's end, (ptr),y
; takes a cycle more, and before it the branch takes it (lim: 255 less
; ptr's low byte, so that Y reaches it where the next byte is past the end).
!macro pattern_byte {
        cpy lim                 : +t 3
        iny                     : +t 2
        bcc +                   : +t 2  ; (a cycle more below the end, or the read's)
+       lda (ptr),y             : +t 6
}

; A channel of the event (X): unchanged, or its entry, read in a unit and
; set in three: the note's low half and the volume, the note's high half,
; the waveform.
; From the end of the third the channel sounds as the event says.
!zone chan
        !set T = 3
chan    lsr nflags              : +t 5
        bcs chan_same           : +t 2 : +to ~T_CHAN_SAME : +same_page chan_same
        ldy off                 : +t 3
        +pattern_byte
        sta e1                  : +t 3  ; volume * 8 + waveform
        +pattern_byte
        sta e2                  : +t 3  ; the note
        +yield
U_NOTE  = UNITS
        ldy e2                  : +t 3
        +y_crossing note_table_lo, NOTES
        lda #0                  : +t 2  ; 65536 less the note value: its low byte,
        sec                     : +t 2
        sbc note_table_lo,y     : +t 4
        sta dlo,x               : +t 4
!if EXTRA_SLOT {
        sta mlo,x               : +t 4  ; (a slot's share, for PAL's odd slot)
}
        lda #0                  : +t 2
        sta dtop,x              : +t 4
        lda e1                  : +t 3
!for .i, 1, VOLUME_SHIFT {
        lsr                     : +t 2
}
        sta vol,x               : +t 4
        +yield
        ldy e2                  : +t 3
        +y_crossing note_table_hi, NOTES
        lda #0                  : +t 2  ; (the low byte's borrow: it wasn't 0)
        cmp dlo,x               : +t 4
        sbc note_table_hi,y     : +t 4  ; its high byte,
!if EXTRA_SLOT {
        sta mhi,x               : +t 4
}
        asl dlo,x               : +t 6  ; and twice that, in 17 bits
        rol                     : +t 2
        sta dhi,x               : +t 4
        rol dtop,x              : +t 6
        +yield
        lda e1                  : +t 3  ; the waveform, from its first level
        and #WAVEFORM_MASK      : +t 2
        tay                     : +t 2
        sty seg,x               : +t 4  ; (a waveform's first segment has its symbol's number)
        lda sg_start_lo,y       : +t 4
        sta pt,x                : +t 4
        lda sg_start_hi,y       : +t 4
        sta pt + 1,x            : +t 4
        sta ptb + 1,x           : +t 4
U_SOUNDS = UNITS
channel_set                             ; (the channel sounds as the event says: tools watch for this)
        lda #ENTRY_BYTES        : +t 2  ; channel 2's entry follows
        sta off                 : +t 3
T_CHAN_NEXT = T
chan_next
        cpx #CH                 : +t 2  ; then channel 2, or the event's end
        bcs .end                : +t 2 : +to ~.t_end : +same_page .end
        ldx #CH                 : +t 2
        +yield_join_to chan
        +from .t_end
.end    +yield_join_to end_event
; (a channel that is unchanged: on as the others, at the next channel)
        +from T_CHAN_SAME
chan_same
        +delay T_CHAN_NEXT - 3 - T
        jmp chan_next           : +t 3

; The event's end: ptr on past it; at the pattern's end, the next.
!zone end_event
        !set T = 3
end_event
        lda dur                 : +t 3
        and #UNCHANGED_1 | UNCHANGED_2 : +t 2
        tay                     : +t 2
        lda event_bytes,y       : +t 4
        clc                     : +t 2
        adc ptr                 : +t 3
        sta ptr                 : +t 3
        tay                     : +t 2
        lda ptr + 1             : +t 3
        adc #0                  : +t 2
        sta ptr + 1             : +t 3
        cpy pend                : +t 3
        beq .np                 : +t 2 : +to ~.t_np : +same_page .np
        +yield_join_to idle
        +from .t_np
.np     +yield_join_to np

; Between events: a unit a pair looks at the tick, then at the other
; channel's table end.
!zone idle
        !set T = 3
idle    lda tq                  : +t 3  ; due from the frame that ntframe
        cmp fcnt                : +t 3  ; stands for (its complement) once
        lda frames              : +t 3  ; fcnt is down to tq
        adc ntframe             : +t 3
        bpl tick                : +t 2 : +to ~T_TICK_SEEN : +same_page tick
        txa                     : +t 2
        eor #CH                 : +t 2
        tax                     : +t 2
        ldy seg,x               : +t 4
        lda pt,x                : +t 4
        cmp sg_end,y            : +t 4
        bcs .wrap               : +t 2 : +to ~.t_wrap : +same_page .wrap
        +yield_join_to idle
; The table's end: pt moves on by the segment's delta (back a period, or on
; to the next segment's table), and the next segment is pt's.
        +from .t_wrap
.wrap   +yield
        ldy seg,x               : +t 4
        lda pt,x                : +t 4
        clc                     : +t 2
        adc sg_dlo,y            : +t 4
        sta pt,x                : +t 4
        lda pt + 1,x            : +t 4
        adc sg_dhi,y            : +t 4
        sta pt + 1,x            : +t 4
        sta ptb + 1,x           : +t 4
        lda sg_next,y           : +t 4
        sta seg,x               : +t 4
        +yield_join_to idle

; A tick: the next one's place (a unit), then the ticks counted: an event
; when they run out.
!zone tick
        +from T_TICK_SEEN
tick    +yield
        lda tf0                 : +t 3
        sec                     : +t 2
        sbc #<TICK_FRACTION     : +t 2
        sta tf0                 : +t 3
        lda tf1                 : +t 3
        sbc #>TICK_FRACTION     : +t 2
        sta tf1                 : +t 3
        lda tq                  : +t 3
        sbc #TICK_PAIRS         : +t 2
        bcs .same               : +t 2 : +to ~.t_same : +same_page .same
        adc #FRAME_PAIRS        : +t 2  ; into the next frame
        clc                     : +t 2  ;   (one more below)
        bcc .set                : +t 3 : +same_page .set        ; (always)
        !set .t_set = T
        +from .t_same
.same   +delay .t_set - T
.set    +at .t_set
        sta tq                  : +t 3
        lda ntframe             : +t 3
        sbc #TICK_FRAMES        : +t 2
        sta ntframe             : +t 3
        +yield
        dec ticks               : +t 5
        bmi event               : +t 2 : +to ~.t_event : +same_page event
        +yield_join_to idle
; An event (tools watch `event`: the first after `sequence_end` starts the
; song over): its duration (the ticks to the next one) and "unchanged" bits.
        +from .t_event
event   lda (ptr),y             : +t 5
        sta dur                 : +t 3
        sta nflags              : +t 3
!if SUBTICKS = 1 {
        lsr                     : +t 2
        lsr                     : +t 2
} else {
        lsr                     : +t 2  ; (2 * ticks - 1)
        ora #1                  : +t 2
}
        sta ticks               : +t 3
        ldx #0                  : +t 2
        stx off                 : +t 3
        lda ptr                 : +t 3
        eor #$ff                : +t 2
        sta lim                 : +t 3
        +yield_join_to chan

; ---- the frame: its first pair's unit is the frame's own. VSYNC goes on;
; the cycles the frame's slots leave over are spent here, the one place in
; a frame where samples are further apart than a slot; the next pair's
; unit (vsync_off) turns VSYNC off. A PAL frame has an odd slot: it writes
; no levels (they hold, with the leftover cycles), but each channel's sum
; takes the slot's share, so that the notes keep their pitch.
!zone frame
        !set T = T_FRAME
frame   lda #FRAME_PAIRS        : +t 2
        sta fcnt                : +t 3
        inc frames              : +t 5
!if EXTRA_SLOT {
        clc                     : +t 2
!for .c, 0, 1 {
        lda lo + .c * CH        : +t 3  ; the odd slot's share: 65536 - note value
        adc mlo + .c * CH       : +t 3
        sta lo + .c * CH        : +t 3
        lda hi + .c * CH        : +t 3
        adc mhi + .c * CH       : +t 3
        sta hi + .c * CH        : +t 3
        lda pt + .c * CH        : +t 3  ; the carry: a step
        adc #0                  : +t 2
        sta pt + .c * CH        : +t 3
}
}
        lda #2                  : +t 2
        sta VSYNC               : +t 3  ; VSYNC on
T_VSYNC_ON = T
        !ifdef FRAME_EXTRA { !set T = T + FRAME_EXTRA }
FRAME_END = (2 + EXTRA_SLOT) * SLOT + REMAINDER
        !if T + 6 > FRAME_END { !error "the frame's start takes ", T + 6 - FRAME_END, " cycles more than the frame leaves over" }
        !if T + 7 = FRAME_END { !error "the frame's start takes a cycle too few to pad it to the frame's end" }
        +delay FRAME_END - 6 - T
        jsr kA                  ; (the next kB's rts comes back here)
; (the song's place to go on is below on the stack: it goes back with a
; jmp)
        !set T = 0
vsync_off
        lda #0                  : +t 2
        sta VSYNC               : +t 3  ; VSYNC off (from A, as every TIA write: Stella's traps report A)
T_VSYNC_OFF = T
        +sled_entry 3
        jmp SLED_ENTRY
; VSYNC goes off in the unit after the frame's: both writes must fall 3
; lines apart.
VSYNC_CYCLES = FRAME_END + T_UNIT + T_VSYNC_OFF - T_VSYNC_ON

; ---- reset
start   cld
        ldx #0
        txa
-       dex
        txs
        pha
        bne -                   ; TIA and RAM cleared, the stack at $ff
        tay                     ; (Y = 0 from here on)
        inc fcnt                ; the first pair starts frame 0
        dex
        stx frames
        stx ntframe             ; tick 0 is due in frame 0,
        inx                     ;   (X = 0: channel 1)
        lda #FRAME_PAIRS - TICK0_PAIRS
        sta tq                  ;   TICK0_PAIRS in
; The first pair starts at a line's start, so that VSYNC goes on at the
; same cycle of a line every frame (a frame is whole lines); the song's work
; starts with the first pattern.
        sta WSYNC
        jsr kA
        bit $80                 ; (3 cycles, as the jmp that other paths take to np)

; ---- the next pattern: the sequence's next entry (at its end marker, the
; first again), its address from the lookup tables (bits 8-11: the high
; half of a byte for odd numbers, the low half for even), and where it ends
; (where the next one starts: a pattern has less than 256 bytes, and at
; least one event).
!zone np
        !set T = 3
np      ldy seqpos              : +t 3
        +y_crossing sequence, SEQUENCE_BYTES
        lda sequence,y          : +t 4
        bne .entry              : +t 2 : +to ~.t_entry : +same_page .entry
sequence_end                            ; (tools watch for this: the song starts over with the next event)
        sta seqpos              : +t 3  ; the end marker: the first entry next
        +yield
        jmp np                  : +t 3
        +from .t_entry
.entry  iny                     : +t 2
        sty seqpos              : +t 3
        sta pnum                : +t 3
        tay                     : +t 2
        +y_crossing pattern_lookup_lo - 1, PATTERNS + 1
        lda pattern_lookup_lo - 1,y : +t 4
        sta ptr                 : +t 3
        +yield
        ldy pnum                : +t 3  ; where it ends (the next one starts)
        +y_crossing pattern_lookup_lo, PATTERNS + 1
        lda pattern_lookup_lo,y : +t 4
        sta pend                : +t 3
        +yield
        lda pnum                : +t 3  ; its address's bits 8-11
        lsr                     : +t 2
        tay                     : +t 2
        +y_crossing pattern_lookup_hi, PATTERNS / 2 + 1
        lda pattern_lookup_hi,y : +t 4
        lsr pnum                : +t 5  ; (odd or even)
        bcc .even               : +t 2 : +to ~.t_even : +same_page .even
        lsr                     : +t 2
        lsr                     : +t 2
        lsr                     : +t 2
        lsr                     : +t 2
        bpl .high               : +t 3 : +same_page .high       ; (always)
        !set .t_high = T
        +from .t_even
.even   +delay .t_high - T
.high   +at .t_high
        and #$0f                : +t 2
        ora #>$f000             : +t 2
        sta ptr + 1             : +t 3
        +yield_join_to idle

VS_ON_LINE_CYCLE = (6 + T_VSYNC_ON - 1) % CYCLES_PER_LINE
        !if VS_ON_LINE_CYCLE + VSYNC_CYCLES < 3 * CYCLES_PER_LINE | VS_ON_LINE_CYCLE + VSYNC_CYCLES >= 4 * CYCLES_PER_LINE {
                !error "VSYNC goes off ", VSYNC_CYCLES, " cycles after it goes on at cycle ", VS_ON_LINE_CYCLE, " of its line: not 3 lines later"
        }

; The song's tables' sizes, from its labels.
SEQUENCE_BYTES  = pattern_lookup_lo - sequence
PATTERNS        = pattern_lookup_hi - pattern_lookup_lo - 1
NOTES           = note_table_lo - note_table_hi

; ((ptr) on by an event's bytes, by its "unchanged" bits)
event_bytes
        !byte 1 + 2 * ENTRY_BYTES, 1 + ENTRY_BYTES, 1 + ENTRY_BYTES, 1
        !if >event_bytes != >(* - 1) { !error "event_bytes, read on a timed path, crosses a page" }

player_code_end
PLAYER_CODE_BYTES = player_code_end - player_code_start
; (The code's budget, against its growing unnoticed: what it takes, with a
; little room on PAL.)
PLAYER_CODE_LIMIT = 620
        !if PLAYER_CODE_BYTES > PLAYER_CODE_LIMIT { !error "the player's code takes ", PLAYER_CODE_BYTES, " bytes, more than ", PLAYER_CODE_LIMIT }

; ---- the event's start, against 2 ms
; A tick is due from the pair its place falls in, and the idle unit sees it
; in that pair, or the next after a table's end (SEEN_PAIRS). From there
; come the tick's two units (the second reads the event) and each channel's
; units up to its waveform (one for a channel that is unchanged), and the
; frame's two units if they fall in between; the level is written at the
; next slot. The player sees each tick EARLY pairs before its place on the
; song's timeline: as many as come before the first of the channels can
; change (its note and volume), less one for a tick's place that falls
; late in its pair, so that nothing of an event sounds before its tick.
CHANNEL_UNITS   = U_SOUNDS - U_NOTE + 2
SEEN_PAIRS      = 2
EARLY           = 3
LATE_PAIRS      = SEEN_PAIRS + 2 + 2 * CHANNEL_UNITS + 2 + 1 - EARLY
EVENT_MS        = (LATE_PAIRS * 2 * SLOT + REMAINDER + EXTRA_SLOT * SLOT) / CPU_HZ * 1000.0
        !ifdef EVENT_EXTRA { !set EVENT_MS = EVENT_MS + EVENT_EXTRA * 2 * SLOT / CPU_HZ * 1000.0 }    ; (pairs, to test the checks)
        !if EVENT_MS > 2 { !error "an event can start ", EVENT_MS, " ms after its tick, more than 2" }
; Tick 0's place on the song's timeline, in pairs from frame 0's start (the
; first pair's kA): after the first pattern is found.
TICK0_PAIRS     = 8
TIMELINE_PAIRS  = TICK0_PAIRS + EARLY
; An event's work, up to the next pattern found (one more unit at the
; sequence's end), is done before the next tick is seen.
CHAIN_PAIRS     = 1 + 2 + 2 * CHANNEL_UNITS + 1 + 4 + 2
        !if CHAIN_PAIRS + EARLY >= TICK_P { !error "BPM ", BPM, " is faster than the player can play" }
; ---- waveforms
; Each waveform is a table of levels, $ff for a 1 and 0 for a 0, one a
; step, in segments that don't cross a page (the short waveforms in one,
; the long ones in three); after a segment's end, GUARD more levels go on
; with the waveform, for the steps pt takes before the song's work moves
; it on: up to 2 a pair, for the most pairs between two looks at a
; channel's table end (the tick's and the event's units, the pattern's,
; the frame's two, and the other channel's turns), and one for a PAL
; frame's odd slot.
GAP_PAIRS       = CHAIN_PAIRS + 3
GUARD           = 2 * (GAP_PAIRS + 1) + EXTRA_SLOT
W_SQUARE = 0
W_POLY9 = 1
W_POLY4 = 2
W_R1813 = 3
W_POLY5 = 4
W_POLY5_4 = 5
W_R1813_POLY4 = 6
; The TIA's counters, stepped as the chip steps them: a polynomial counter
; of n bits shifts right and takes (bit 0 XOR bit t) into bit n - 1 (t = 1,
; 2 and 4 for 4, 5 and 9 bits); the 31-step tone counts 0 to 30, high below
; 18; the five-bit counter steps the four-bit one when its bit 0 is 1; the
; 31-step tone steps the four-bit counter at its two edges (0 and 18). All
; start from the same state; SQUARE is 1, 0, 1, ...
!macro step4 { !set w_p4 = (w_p4 >> 1) | (((w_p4 XOR (w_p4 >> 1)) & 1) << 3) }
!macro step5 { !set w_p5 = (w_p5 >> 1) | (((w_p5 XOR (w_p5 >> 2)) & 1) << 4) }
!macro step9 { !set w_p9 = (w_p9 >> 1) | (((w_p9 XOR (w_p9 >> 4)) & 1) << 8) }
!macro step31 { !set w_d31 = (w_d31 + 1) % 31 }
!macro next_bit .wave {                 ; w_bit: the bit now; then a step on
        !if .wave = W_SQUARE { !set w_bit = 1 - (w_pos & 1) }
        !if .wave = W_POLY9 { !set w_bit = w_p9 & 1 : +step9 }
        !if .wave = W_POLY4 { !set w_bit = w_p4 & 1 : +step4 }
        !if .wave = W_R1813 { !set w_bit = w_d31 < 18 : +step31 }
        !if .wave = W_POLY5 { !set w_bit = w_p5 & 1 : +step5 }
        !if .wave = W_POLY5_4 {
                !set w_bit = w_p4 & 1
                !if w_p5 & 1 { +step4 }
                +step5
        }
        !if .wave = W_R1813_POLY4 {
                !set w_bit = w_p4 & 1
                !if w_d31 = 0 | w_d31 = 18 { +step4 }
                +step31
        }
        !set w_pos = w_pos + 1
}
; A segment's table: the levels from step .from of the waveform on, .n of
; them and GUARD more.
!macro levels .wave, .from, .n {
        !set w_p4 = 1
        !set w_p5 = 1
        !set w_p9 = 1
        !set w_d31 = 0
        !set w_pos = 0
        !if .from > 0 { !for .i, 1, .from { +next_bit .wave } }
        !for .i, 1, .n + GUARD {
                +next_bit .wave
                !byte $ff * w_bit
        }
}
; The segments: first each waveform's first (so that its number is the
; waveform's symbol), then the long waveforms' second and third. Per
; segment (.col): where its table starts (0 and 1); the low byte of pt from
; which it has ended (2); the delta that moves pt from there to where the
; waveform goes on (3 and 4); the next segment (5).
!macro seg .col, .addr, .n, .next_addr, .next {
        !if .col = 0 { !byte <.addr }
        !if .col = 1 { !byte >.addr }
        !if .col = 2 { !byte <(.addr + .n) }
        !if .col = 3 { !byte <(.next_addr - (.addr + .n)) }
        !if .col = 4 { !byte >(.next_addr - (.addr + .n)) }
        !if .col = 5 { !byte .next }
}
; A long waveform's first segment (its second is numbered .k) and its
; second and third.
!macro long_first .col, .a0, .a1, .n0 {
        +seg .col, .a0, .n0, .a1, LONG_SEG
        !set LONG_SEG = LONG_SEG + 2
}
!macro long_rest .col, .r, .a0, .a1, .a2, .n, .last {
        +seg .col, .a1, .n, .a2, LONG_SEG + 1
        +seg .col, .a2, .last, .a0, .r
        !set LONG_SEG = LONG_SEG + 2
}
!macro segments .col {
        !set LONG_SEG = WAVES
        +seg .col, lv_square, SQUARE_STEPS, lv_square, SQUARE
!ifdef POLY9 { +long_first .col, lv_poly9_0, lv_poly9_1, PAGE_STEPS }
!ifdef POLY4 { +seg .col, lv_poly4, POLY4_STEPS, lv_poly4, POLY4 }
!ifdef R1813 { +seg .col, lv_r1813, P31_STEPS, lv_r1813, R1813 }
!ifdef POLY5 { +seg .col, lv_poly5, P31_STEPS, lv_poly5, POLY5 }
!ifdef POLY5_4 { +long_first .col, lv_poly5_4_0, lv_poly5_4_1, PAGE_STEPS }
!ifdef R1813_POLY4 { +long_first .col, lv_r1813_poly4_0, lv_r1813_poly4_1, PAGE_STEPS }
        !set LONG_SEG = WAVES
!ifdef POLY9 { +long_rest .col, POLY9, lv_poly9_0, lv_poly9_1, lv_poly9_2, PAGE_STEPS, POLY9_LAST }
!ifdef POLY5_4 { +long_rest .col, POLY5_4, lv_poly5_4_0, lv_poly5_4_1, lv_poly5_4_2, PAGE_STEPS, P465_LAST }
!ifdef R1813_POLY4 { +long_rest .col, R1813_POLY4, lv_r1813_poly4_0, lv_r1813_poly4_1, lv_r1813_poly4_2, PAGE_STEPS, P465_LAST }
}
; The waveforms the song uses: def.h numbers them from 0 in this order.
!set WAVES = 1
!ifdef POLY9 { !set WAVES = WAVES + 1 }
!ifdef POLY4 { !set WAVES = WAVES + 1 }
!ifdef R1813 { !set WAVES = WAVES + 1 }
!ifdef POLY5 { !set WAVES = WAVES + 1 }
!ifdef POLY5_4 { !set WAVES = WAVES + 1 }
!ifdef R1813_POLY4 { !set WAVES = WAVES + 1 }
!set SHORT_WAVES = 1
!ifdef POLY4 { !set SHORT_WAVES = SHORT_WAVES + 1 }
!ifdef R1813 { !set SHORT_WAVES = SHORT_WAVES + 1 }
!ifdef POLY5 { !set SHORT_WAVES = SHORT_WAVES + 1 }
; A long waveform's segments: two of a page each (PAGE_STEPS levels and
; the guard), the rest in a third.
PAGE_STEPS = 256 - GUARD
!macro long_steps .period {
        !set LONG_LAST = .period - 2 * PAGE_STEPS
        !if LONG_LAST < 1 | LONG_LAST > PAGE_STEPS { !error "a long waveform doesn't make three segments" }
}
+long_steps 511
POLY9_LAST = LONG_LAST
+long_steps 465
P465_LAST = LONG_LAST
; A short waveform's segment holds whole periods, at least as many steps as
; its guard and a few more: so that one move back takes pt below the end,
; however far past it pt ran.
!macro short_steps .period {
        !set SHORT_STEPS = ((GUARD + 8 + .period - 1) / .period) * .period
}
+short_steps 2
SQUARE_STEPS = SHORT_STEPS
+short_steps 15
POLY4_STEPS = SHORT_STEPS
+short_steps 31
P31_STEPS = SHORT_STEPS
; The tables that must not cross a page, where they waste least: what is
; left of the code's page takes those that fill most of it; then come the
; long waveforms' whole pages; then the rest, page by page, each page
; filled the same way.
; Numbered: the segments' columns (read on timed paths: in one page), then
; each waveform's table with its guard (a long one's third segment).
SMALL_TABLES = 8
!macro small_bytes .k {                 ; SMALL: the table's bytes, 0 if the song doesn't use it
        !set SMALL = 0
        !if .k = 0 { !set SMALL = 6 * (3 * WAVES - 2 * SHORT_WAVES) }  ; (three segments a long waveform)
        !if .k = 1 { !set SMALL = SQUARE_STEPS + GUARD }
        !ifdef POLY4 { !if .k = 2 { !set SMALL = POLY4_STEPS + GUARD } }
        !ifdef R1813 { !if .k = 3 { !set SMALL = P31_STEPS + GUARD } }
        !ifdef POLY5 { !if .k = 4 { !set SMALL = P31_STEPS + GUARD } }
        !ifdef POLY9 { !if .k = 5 { !set SMALL = POLY9_LAST + GUARD } }
        !ifdef POLY5_4 { !if .k = 6 { !set SMALL = P465_LAST + GUARD } }
        !ifdef R1813_POLY4 { !if .k = 7 { !set SMALL = P465_LAST + GUARD } }
}
!macro small_table .k {
        !set .start = *
        !if .k = 0 {
sg_start_lo     +segments 0
sg_start_hi     +segments 1
sg_end          +segments 2
sg_dlo          +segments 3
sg_dhi          +segments 4
sg_next         +segments 5
        }
        !if .k = 1 {
lv_square       +levels W_SQUARE, 0, SQUARE_STEPS
        }
        !if .k = 2 {
lv_poly4        +levels W_POLY4, 0, POLY4_STEPS
        }
        !if .k = 3 {
lv_r1813        +levels W_R1813, 0, P31_STEPS
        }
        !if .k = 4 {
lv_poly5        +levels W_POLY5, 0, P31_STEPS
        }
        !if .k = 5 {
lv_poly9_2      +levels W_POLY9, 2 * PAGE_STEPS, POLY9_LAST
        }
        !if .k = 6 {
lv_poly5_4_2    +levels W_POLY5_4, 2 * PAGE_STEPS, P465_LAST
        }
        !if .k = 7 {
lv_r1813_poly4_2 +levels W_R1813_POLY4, 2 * PAGE_STEPS, P465_LAST
        }
        +small_bytes .k
        !if * - .start != SMALL | >.start != >(* - 1) { !error "table ", .k, " isn't the size it was counted, or crosses a page" }
}
!set SMALL_LEFT = 0                     ; (a bit a table, for those not placed yet)
!for .k, 0, SMALL_TABLES - 1 {
        +small_bytes .k
        !if SMALL > 0 { !set SMALL_LEFT = SMALL_LEFT | (1 << .k) }
}
!macro fill_page {
        !set .room = 256 - (* & 255)
        !set .best = 0
        !set .best_bytes = 0
        !for .m, 1, (1 << SMALL_TABLES) - 1 {
                !if (.m & SMALL_LEFT) = .m {
                        !set .bytes = 0
                        !for .k, 0, SMALL_TABLES - 1 {
                                !if (.m & (1 << .k)) != 0 {
                                        +small_bytes .k
                                        !set .bytes = .bytes + SMALL
                                }
                        }
                        !if .bytes <= .room & .bytes > .best_bytes {
                                !set .best = .m
                                !set .best_bytes = .bytes
                        }
                }
        }
        !for .k, 0, SMALL_TABLES - 1 {
                !if (.best & (1 << .k)) != 0 { +small_table .k }
        }
        !set SMALL_LEFT = SMALL_LEFT XOR .best
}
        +fill_page
!ifdef POLY9 {
        !align 255, 0
lv_poly9_0 +levels W_POLY9, 0, PAGE_STEPS
lv_poly9_1 +levels W_POLY9, PAGE_STEPS, PAGE_STEPS
}
!ifdef POLY5_4 {
        !align 255, 0
lv_poly5_4_0 +levels W_POLY5_4, 0, PAGE_STEPS
lv_poly5_4_1 +levels W_POLY5_4, PAGE_STEPS, PAGE_STEPS
}
!ifdef R1813_POLY4 {
        !align 255, 0
lv_r1813_poly4_0 +levels W_R1813_POLY4, 0, PAGE_STEPS
lv_r1813_poly4_1 +levels W_R1813_POLY4, PAGE_STEPS, PAGE_STEPS
}
        !do while SMALL_LEFT != 0 {
                !align 255, 0
                +fill_page
        }

player_end
