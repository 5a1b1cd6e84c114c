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
;   cycles. Each sample a channel adds 65536 less its note value to a 16-bit
;   sum; a sample on which the sum carries steps the channel's waveform one
;   bit on, and the channel's level (AUDV; AUDC 0 holds the TIA's output at
;   1) becomes its volume while the bit is 1, else 0. The highest note of
;   any waveform steps on nearly every sample, on both channels at once:
;   the player keeps time even then.
; - Passes. The samples come two at a time, in a pass of 176 cycles: a
;   sum's low byte takes both samples' share at once, its high byte one
;   sample's at a time, and the bits of a waveform are read six or seven at
;   a time. The RIOT timer, in 1-cycle mode, marks where each pass is due (a
;   boundary); each pass re-arms it relative to the count it read, so the
;   boundaries stay exactly where they belong when a pass starts late, and
;   the passes after it catch up.
; - Picture. A frame is a fixed number of passes whose periods add up to
;   exactly 262 (NTSC) or 312 (PAL) lines; VSYNC goes on and, 3 lines
;   later, off at two of its boundaries. The screen is black.
; - Song. The passes come in slots of SLOT passes; between slots the tick
;   clock advances by a slot's share of a tick. The work of starting an
;   event (find the pattern, read the event, set up a channel's voice, its
;   note) is done in parts, each only when the schedule has room for it:
;   at a slot's start, as long as the passes after it can catch up; and in
;   a pass's wait for its boundary, when the part ends before it. None is
;   done near VSYNC. An event starts when the one before is set up, and its
;   ticks count from when it was due, so the song keeps time; one that is
;   over before the player reaches it is passed over.
; Every timed path is counted, cycle by cycle (`+t`); the checks at the end
; of the file hold the counts against the schedule.
;
; The pattern stream, as varnel writes it: per event a duration byte (bits
; 7-2: ticks - 1; bit 0: channel 1 unchanged; bit 1: channel 2 unchanged),
; then two bytes per changed channel: volume * 8 + waveform symbol, note
; index.

        !ifndef PAL { PAL = 0 }
        !if BPM < 1 { !error "BPM 0 can't be played: give the song a default BPM from 1 to 255" }

; ---- TIA and RIOT registers
VSYNC   = $00
WSYNC   = $02
AUDV0   = $19
AUDV1   = $1a
INTIM   = $0284
TIM1T   = $0294

; ---- the pattern stream's format
DURATION_SHIFT  = 2             ; the duration byte: ticks - 1 above the two "unchanged" bits
UNCHANGED_1     = 1             ; channel 1 unchanged
UNCHANGED_2     = 2             ; channel 2 unchanged
WAVEFORM_MASK   = 7             ; an entry's first byte: volume * 8 + waveform symbol
VOLUME_SHIFT    = 3
ENTRY_BYTES     = 2             ; a changed channel's entry


; ---- counting cycles
; `+t n` after an instruction on a timed path adds its n cycles to T, the
; count of the path.
!macro t .n { !set T = T + .n }
; A taken branch that lands in another page takes a cycle more: on a timed
; path that must not happen. `+same_page` after a branch checks its target
; (a target further on, from the assembler's second pass on);
; `+one_page` at the end of a stretch of timed code checks that the stretch
; lies in one page, with every branch inside it.
!macro same_page .target {
        !ifdef .target {
                !if >* != >.target { !error "a timed branch crosses a page at ", * }
        }
}
!macro one_page .start {
        !if >.start != >(* - 1) { !error "timed code from ", .start, " crosses a page: a branch in it would take a cycle more" }
}

; A fixed delay of .n cycles (0 or 2 and more).
!macro delay .n {
        !if .n >= 8 {
                !set .k = (.n - 3) / 5
                ldy #.k                 ; 2
-               dey                     ; 5 * .k - 1
                bne -
                !set .r = .n - 1 - 5 * .k
        } else {
                !set .r = .n
        }
        !if .r = 1 { !error "a delay of 1 cycle" }
        !if .r & 1 { bit $80 : !set .r = .r - 3 }
        !for .i, 1, .r / 2 { nop }
}

; ---- timing
CYCLES_PER_LINE = 76
P_PASS          = 176           ; a pass: two samples of 88 cycles
SLOT            = 16            ; passes in a slot
        !source "clocks.asm"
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
; A frame: the VSYNC slot (VSYNC on for 3 lines, with one pass; then
; VSYNC off, with VS_PASSES passes), then WORK_SLOTS slots of SLOT passes.
; The note tables' rate asks for a fraction of a pass more than a whole
; number in a frame. An NTSC frame has the whole number (0.06 % below the
; rate); a PAL frame has one pass more when a fraction counter carries,
; and then its passes are a cycle shorter.
PASSES_F        = FRAME_CYCLES * NOTE_RATE / CPU_HZ / 2
FRAME_PASSES    = int(PASSES_F)
WORK_SLOTS      = (FRAME_PASSES - 2) / SLOT
VS_PASSES       = FRAME_PASSES - 1 - WORK_SLOTS * SLOT
P_VS_ON         = 3 * CYCLES_PER_LINE
P_VS_OFF        = FRAME_CYCLES - P_VS_ON - (FRAME_PASSES - 2) * P_PASS
!if PAL {
EXTRA_INC       = int((PASSES_F - FRAME_PASSES) * 256 + 0.5)
P_PASS_X        = P_PASS - 1    ; the passes of a frame with one more
P_VS_OFF_X      = FRAME_CYCLES - P_VS_ON - (FRAME_PASSES - 1) * P_PASS_X
}
; A period, less the cycles from reading the count to writing the timer,
; less the carry's 1.
RE_ARM  = 10 + PAL                      ; (PAL: the constant from RAM)
K_PASS  = P_PASS - RE_ARM - 1
K_VS_ON = P_VS_ON - 10 - 1
K_VS_OFF = P_VS_OFF - RE_ARM - 1
!if PAL {
K_PASS_X = P_PASS_X - RE_ARM - 1
K_VS_OFF_X = P_VS_OFF_X - RE_ARM - 1
}

; A tick lasts 2.5 / BPM seconds: TICK_SLOTS slots and TICK_FRAC 256ths
; of one, counted down slot by slot, the 256ths adding up to whole slots.
SLOTS           = WORK_SLOTS            ; slots a frame that count (the VSYNC slot's two first don't)
TICK_SCALE      = 2.5 * CPU_HZ / BPM / FRAME_CYCLES * SLOTS    ; slots a tick
        !if TICK_SCALE < 2 { !error "BPM ", BPM, " is faster than the player can play: give the song a default BPM from 1 to 255" }
TICK_SLOTS      = int(TICK_SCALE)
TICK_FRAC       = int((TICK_SCALE - TICK_SLOTS) * 256 + 0.5) & 255

; ---- RAM
; A channel's state; channel 2's is CH bytes on from channel 1's.
lo0     = $80                   ; the 16-bit sum
hi0     = lo0 + 1
dl0     = lo0 + 2               ; a pass's share of the low byte (both samples)
dha0    = lo0 + 3               ; of the high byte, the first sample
dhb0    = lo0 + 4               ; and the second
bits0   = lo0 + 5               ; the waveform's bits still to play, a 1 above them
idx0    = lo0 + 6               ; index of the table's next byte
tab0    = lo0 + 7               ; the waveform's table (2 bytes)
top0    = lo0 + 9               ; index of the table's last byte
volk0   = lo0 + 10              ; the volume + $0f
CH      = 11
lo1     = lo0 + CH
hi1     = hi0 + CH
dl1     = dl0 + CH
dha1    = dha0 + CH
dhb1    = dhb0 + CH
bits1   = bits0 + CH
idx1    = idx0 + CH
tab1    = tab0 + CH
top1    = top0 + CH
volk1   = volk0 + CH
; The song
ptr     = lo0 + 2 * CH          ; the pattern's next byte (2 bytes)
pend    = ptr + 2               ; the low byte of where the pattern ends
pattern = ptr + 3               ; the pattern's number, from 1
seqpos  = ptr + 4               ; the sequence's next entry
event   = ptr + 5               ; the event's "unchanged" bits, as its channels are set up
ticks   = ptr + 6               ; ticks left in the event, less 1
wchan   = ptr + 7               ; the channel the work is at: 0 or CH
fslot   = ptr + 8               ; slots left in the frame
tleft   = ptr + 9               ; slots to the next tick (2 bytes)
tfrac   = ptr + 11              ; 256ths of a slot, to the next tick
frac    = ptr + 12              ; PAL: the extra pass's fraction counter
kpass   = ptr + 13              ; PAL: this frame's re-arm constant of a pass
kvsoff  = ptr + 14              ; PAL: and of VSYNC off
vspass  = ptr + 15              ; PAL: and the VSYNC slot's passes after VSYNC off
wnext   = ptr + 16              ; where the work of starting an event goes on (2 bytes; 0 above: none)
passes  = ptr + 18              ; the passes left in the slot, while the work goes on
wfloor  = ptr + 19              ; the fewest cycles to the boundary a part may start at early (0: any)
wlate   = ptr + 20              ; $ff: no part starts late (the wait's work); 0: the slot's rooms
RAM_END = ptr + 21
        !if RAM_END > $fc { !error "the player's state leaves no room for the stack" }


; The work stops before a part without room (A, Y: where it goes on); back
; to the passes (here, before them).
save    sta wnext               ; 3
        sty wnext + 1           ; 3
resume  ldx passes              ; 3     the passes left in the slot
; ---- a pass: both channels, two samples. X counts the passes of the slot.
; A sum's low byte takes the carry from the re-arm (1, which channel 1's dl
; allows for) or from the step before it (0: every path leaves it clear).
        !set T = 0
pass    lda INTIM               ;       wait for the boundary: the count passes zero
        cmp #EARLY              : +t 2
        bcc early_j             : +t 2  ; (below EARLY: still to come)
!if PAL {
        adc kpass               : +t 3  ; the next boundary, a pass after this one
} else {
        adc #K_PASS             : +t 2
}
        sta TIM1T               : +t 4
T_ARM = T
ch0a    lda lo0                 : +t 3
        adc dl0                 : +t 3
        sta lo0                 : +t 3
        lda hi0                 : +t 3
        adc dha0                : +t 3
        sta hi0                 : +t 3
        bcc ch1a                : +t 2  ; no carry: no step
        lsr bits0               : +t 5  ; the next bit
        beq rl0a                : +t 2  ; only the 1 above the bits came out: the table's next byte
out0a   lda #0                  : +t 2  ; bit 0: level 0
        bcc +                   : +t 2
        adc volk0               : +t 3  ; bit 1: the volume (AUDV keeps 4 bits); the carry clear
+       sta AUDV0               : +t 3
ch1a    lda lo1                 : +t 3
        adc dl1                 : +t 3
        sta lo1                 : +t 3
        lda hi1                 : +t 3
        adc dha1                : +t 3
        sta hi1                 : +t 3
        bcc ch0b                : +t 2
        lsr bits1               : +t 5
        beq rl1a                : +t 2
out1a   lda #0                  : +t 2
        bcc +                   : +t 2
        adc volk1               : +t 3
+       sta AUDV1               : +t 3
ch0b    lda hi0                 : +t 3
        adc dhb0                : +t 3
        sta hi0                 : +t 3
        bcc ch1b                : +t 2
        lsr bits0               : +t 5
        beq rl0b                : +t 2
out0b   lda #0                  : +t 2
        bcc +                   : +t 2
        adc volk0               : +t 3
+       sta AUDV0               : +t 3
ch1b    lda hi1                 : +t 3
        adc dhb1                : +t 3
        sta hi1                 : +t 3
        bcc next                : +t 2
        lsr bits1               : +t 5
        beq rl1b                : +t 2
out1b   lda #0                  : +t 2
        bcc +                   : +t 2
        adc volk1               : +t 3
+       sta AUDV1               : +t 3
next    dex                     : +t 2
        bne pass                : +t 3 : +same_page pass
        !ifdef PASS_EXTRA { !set T = T + PASS_EXTRA }   ; (to test the checks below)
; From one read of the count to the next: the longest pass without reloads
; (every sample steps, to a 1), and the shortest (none does).
T_PASS  = T + 4
T_STEP  = 5 + 2 + 2 + 2 + 3 + 3         ; a step to a 1, less its branch
T_PASS_SHORT = T_PASS - 4 * (T_STEP - 1)
        jmp slot
early_j jmp early

; A step whose bits have run out reads the table's next byte. A table is
; bytes of 6 or 7 bits, each below a 1 of its own, played from its last
; byte down to its first, each from bit 0 up.
!macro reload .bits, .idx, .tab, .top, .out {
        !set T = 1                      ; (the branch here, taken)
        ldy .idx                : +t 3
        lda (.tab),y            : +t 6
        lsr                     : +t 2  ; its first bit
        sta .bits               : +t 3
        dey                     : +t 2
        bpl +                   : +t 2
        ldy .top                : +t 3  ; past the first byte: from the last again
+       sty .idx                : +t 3
        jmp .out                : +t 3
}
rl0a    +reload bits0, idx0, tab0, top0, out0a
T_RELOAD = T
rl1a    +reload bits1, idx1, tab1, top1, out1a
rl0b    +reload bits0, idx0, tab0, top0, out0b
rl1b    +reload bits1, idx1, tab1, top1, out1b
; A pass has at most two reloads, one per channel: the table's bytes hold
; six bits or more, and a channel steps twice a pass.
T_PASS_LONG = T_PASS + 2 * T_RELOAD



; ---- between slots (X = 0, C = 0): the tick clock, then the slot to come:
; the VSYNC slot, or a work slot. The ways out of it come first, so that
; its branches to them stay in its page.
go      ldx #SLOT               ; 2
        jmp pass                ; 3
vs_on_j jmp vs_on
vs_off_j
        jmp vs_off
; `+t` counts each way from the pass's branch out of its loop to the next
; pass's read, less what a pass's own way back to its read takes.
        !set T = 2 + 3 + 2 + 3 - 3      ; (the branch, `jmp slot`, `go`, less the branch taken)
slot    dec fslot               : +t 5
        beq vs_on_j             : +t 2
        bmi vs_off_j            : +t 2
        dec tleft               : +t 5  ; slots to the next tick (the VSYNC slot's two first are not counted)
        bne .no_tick            : +t 3 : +same_page .no_tick
        jmp tick                        ; (T_TICK, counted in the checks)
.no_tick
; A slot goes on with the work where it stopped, before its first
; boundary, when the schedule has room for the longest part (R_DISPATCH);
; else it only counts (T_SLOT_LATE: the way then).
        lda INTIM               : +t 4
        cmp #EARLY              : +t 2
        bcc .room               : +t 2 : +same_page .room
        cmp #R_DISPATCH         : +t 2
        bcc go                  : +t 3
T_SLOT_LATE = T
        !set T = 0                      ; (from the count's read, with room)
.room   lda fslot               : +t 3  ; not near VSYNC
        cmp #NO_WORK_SLOTS + 1  : +t 2
        bcc go                  : +t 2
        lda wnext + 1           : +t 3  ; (none: no work)
        beq go                  : +t 3
        +one_page pass                  ; (the pass, its reloads and the slot's branches)
T_SLOT_ROOM = T + 2 + 3 + 2 + 3 + 4     ; (and the way here, `go`, to the next read)
; (C = 0 on every way to `go`)
        lda #SLOT               ; 2
        sta passes              ; 3
        lda #0                  ; 2     (the slot's work: early or late)
        sta wfloor              ; 3
        sta wlate               ; 3
        ldx wchan               ; 3
        jmp (wnext)             ; 5     (to the part where the work stopped)
T_DISPATCH = 2 + 2 + 2 + 2 + 3 + 2 + 2 + 3 + 2 + 21   ; from the count's read to the part, the longest way
event_bytes                             ; by the "unchanged" bits: an event's entries' bytes
        !byte 2 * ENTRY_BYTES, ENTRY_BYTES, ENTRY_BYTES, 0
T_SAVE_TO_READ = 2 + 2 + 3 + 2 + 2 + 3 + 2 + 2 + 3 + 3 + 3 + 3 + 4  ; (from a failed test's read: the longer of its ways, lda, ldy, jmp, save, resume, to the pass's read)

; A part of the work begins with a test of room (`+part`): when the
; boundary is still to come, there is always room (the longest part is
; shorter than LATE_OK); when it is past, the part must leave the pass's
; read within LATE_OK of the boundary. A part without room is left for a
; later slot, which starts it without a test (there is room then for the
; longest). A part is counted from the read of its test to the pass's
; read, through the next part's test, failed.
!macro part ~.room {
        lda INTIM
        cmp #EARLY
        bcc .early
        sbc wlate                       ; (the wait's work: never late)
        bcc .refuse
        +same_page .refuse
        cmp #.room
        bcs .run
        +same_page .run
        bcc .refuse
.early  cmp wfloor                      ; (the wait's work: only with WFLOOR cycles to the boundary)
        bcs .run
        +same_page .run
.refuse lda #<.run
        ldy #>.run
        jmp save
.run    !set T = 2 + 2 + 3 + 2 + 2 + 3  ; (from the read: the longer of the two ways)
        !set PART_THIS = 0
}
!set PART_LONGEST = 0
!set PART_RUN_LONGEST = 0
T_TEST  = 2 + 2 + 3 + 2 + 2 + 3         ; a test's way, from its read to the part
!macro part_end {                       ; (at the next part's test)
        !ifdef WORK_EXTRA { !set T = T + WORK_EXTRA }   ; (to test the checks below)
        !if T + 4 > PART_RUN_LONGEST { !set PART_RUN_LONGEST = T + 4 }
        !set T = T + 4 + T_SAVE_TO_READ
        !if T > PART_LONGEST { !set PART_LONGEST = T }
        !if T > PART_THIS { !set PART_THIS = T }
}
; A part's room: the count at which the boundary is LATE_OK - PART_THIS
; cycles past.
!macro room ~.name {
        .name = 255 - (LATE_OK - PART_THIS)
}
DONE_TO_READ = 2 + 3 + 2 + 3 + 2 + 2 + 3 + 3 + 3 + 4    ; from `done` to the pass's read

; The next pattern: the sequence's next entry, and where the pattern ends
; (where the next one starts; a pattern has less than 256 bytes).
p_find  +part ~R_FIND
        ldy seqpos              : +t 3
        lda sequence,y          : +t 5  ; (indexed reads: counted with a page crossed)
        bne .entry              : +t 2 : +same_page .entry
sequence_wrap                           ; (tools watch for this: the song starts over)
        tay                     : +t 2  ; the end marker: from the first entry again
        lda sequence            : +t 4
.entry  iny                     : +t 2
        sty seqpos              : +t 3
        sta pattern             : +t 3  ; the pattern's number, from 1
        tay                     : +t 2
        lda pattern_lookup_lo,y : +t 5
        sta pend                : +t 3
        +part_end
        +room ~R_FIND
; Its start: its address from the lookup tables (bits 8-11: the high half
; of a byte for odd numbers, the low for even).
p_start +part ~R_START
        ldy pattern             : +t 3
        lda pattern_lookup_lo - 1,y : +t 5
        sta ptr                 : +t 3
        tya                     : +t 2
        lsr                     : +t 2
        tay                     : +t 2
        lda pattern_lookup_hi,y : +t 5
        bcc .even               : +t 2 : +same_page .even
        lsr                     : +t 2
        lsr                     : +t 2
        lsr                     : +t 2
        lsr                     : +t 2
.even   ora #>$f000             : +t 2
        sta ptr + 1             : +t 3
        +part_end
        +room ~R_START
; The event's duration byte (at the pattern's end, the next pattern
; first): its ticks, and its "unchanged" bits.
p_read  +part ~R_READ
        lda ptr                 : +t 3
        cmp pend                : +t 3
        bne .in_pattern         : +t 3 : +same_page .in_pattern
        jmp p_find                      ; (the pattern's end: the next one)
.in_pattern
        ldy #0                  : +t 2
        lda (ptr),y             : +t 6
        tay                     : +t 2
!for .i, 1, DURATION_SHIFT {
        lsr                     : +t 2
}
        sec                     : +t 2
        adc ticks               : +t 3  ; ticks left: the event's, less those it started late
        sta ticks               : +t 3
        tya                     : +t 2
        and #UNCHANGED_1 | UNCHANGED_2 : +t 2
        sta event               : +t 3
        inc ptr                 : +t 5  ; past it
        bne .read_done          : +t 3 : +same_page .read_done
        inc ptr + 1
.read_done
        +part_end
        +room ~R_READ
; Past the duration byte, on to the first channel it changes. An event
; that is over already (the player has been too busy to keep up) is passed
; over, channels and all, so that the song keeps time.
p_plan  +part ~R_PLAN
        bit ticks               : +t 3
        bmi .over               : +t 2 : +same_page .over
        ldx #0                  : +t 2
        lsr event               : +t 5  ; channel 1 unchanged?
        bcc .chan               : +t 3 : +same_page .chan
        ldx #CH                 : +t 2
        lsr event               : +t 5  ; and channel 2?
        bcs .none               : +t 2 : +same_page .none
.chan   stx wchan               : +t 3
        jmp p_wave              : +t 3
        +part_end
.none   jmp done
.over   ldy event               ; (the event's entries)
        lda event_bytes,y
        clc
        adc ptr
        sta ptr
        bcc .none
        inc ptr + 1
        bcs .none
        !set T = 2 + 3 + 3 + 5 + 2 + 3 + 3 + 2 + 5 + 3 + 3 + DONE_TO_READ - 4 - T_SAVE_TO_READ
        +part_end
        +room ~R_PLAN
; A channel's waveform (X: its state's offset).
p_wave  +part ~R_WAVE
        ldy #0                  : +t 2
        lda (ptr),y             : +t 6  ; volume * 8 + waveform symbol
        and #WAVEFORM_MASK      : +t 2
        tay                     : +t 2
        lda wave_lo,y           : +t 5
        sta tab0,x              : +t 4
        lda wave_hi,y           : +t 5
        sta tab0 + 1,x          : +t 4
        lda wave_top,y          : +t 5
        sta top0,x              : +t 4
        +part_end
        +room ~R_WAVE
; Its note: the pass's shares of 65536 less the note value, less one for
; channel 1 (the re-arm's carry adds it).
p_note  +part ~R_NOTE
        ldy #1                  : +t 2
        lda (ptr),y             : +t 6  ; the note index
        tay                     : +t 2
        cpx #1                  : +t 2  ; (channel 1: the carry clear, one less)
        lda #0                  : +t 2
        sbc note_table_lo,y     : +t 5
        sta dl0,x               : +t 4
        lda #0                  : +t 2
        sbc note_table_hi,y     : +t 5  ; the first sample's share of the high byte
        sta dha0,x              : +t 4
        +part_end
        +room ~R_NOTE
; The second sample's share of the high byte, and both samples' of the
; low byte.
p_note2 +part ~R_NOTE2
        lda dha0,x              : +t 4
        asl dl0,x               : +t 6  ; both samples' share of the low byte
        adc #0                  : +t 2  ; the second sample's: and the low byte's bit 7
        sta dhb0,x              : +t 4
        cpx #1                  : +t 2
        bcs .note_set           : +t 2 : +same_page .note_set
        inc dl0                 : +t 5  ; (channel 1: one less, doubled, then one more)
.note_set
        +part_end
        +room ~R_NOTE2
; Its volume; past its entry.
p_volume +part ~R_VOLUME
        ldy #0                  : +t 2
        lda (ptr),y             : +t 6
!for .i, 1, VOLUME_SHIFT {
        lsr                     : +t 2
}
        clc                     : +t 2
        adc #$0f                : +t 2
        sta volk0,x             : +t 4
        lda ptr                 : +t 3
        adc #ENTRY_BYTES        : +t 2  ; (the carry clear)
        sta ptr                 : +t 3
        bcc .volume_set         : +t 2 : +same_page .volume_set
        inc ptr + 1             : +t 5
.volume_set
        +part_end
        +room ~R_VOLUME
; The waveform from its start: no bits, so that the next step reads the
; table's last byte, and the sum at its top, so that the next sample
; steps. Then channel 2, if the event changes it.
p_restart +part ~R_RESTART
        lda top0,x              : +t 4
        sta idx0,x              : +t 4
        lda #1                  : +t 2
        sta bits0,x             : +t 4
        lda #$ff                : +t 2
        sta lo0,x               : +t 4
        sta hi0,x               : +t 4
        cpx #CH                 : +t 2  ; done with channel 2?
        beq done                : +t 2 : +same_page done
        ldx #CH                 : +t 2
        stx wchan               : +t 3
        lsr event               : +t 5  ; channel 2 unchanged?
        bcs done                : +t 2 : +same_page done
        jmp p_wave              : +t 3
        +part_end
        +room ~R_RESTART
; The event is set up; the next one starts in a slot to come (with
; p_read: `wnext` keeps its low byte while there is no work).
done    lda #<p_read
        sta wnext
        lda #0
        bit ticks               ; (the next event due already: it starts at once)
        bpl +
        lda #>p_read
+       sta wnext + 1
        jmp resume
; ---- the schedule's constants, from the counts above
T_BODY_SHORT = T_PASS_SHORT - T_ARM
; A wait that finds the count at EARLY or more takes its boundary as past;
; below, as still to come. After the shortest pass the next boundary is
; less than EARLY cycles off, so early and late can't be mistaken; a pass
; that starts up to L_MAX late finds the boundary past, and re-arms for the
; next one within reach (the carry of the re-arm set).
EARLY_SHORT = P_PASS - T_PASS_SHORT
EARLY   = (EARLY_SHORT > 255 - K_PASS) * EARLY_SHORT + (EARLY_SHORT <= 255 - K_PASS) * (255 - K_PASS)
L_MAX   = 255 - EARLY
; The periods longer than a pass (VSYNC on's, and PAL's VSYNC off) get a
; delay after their boundary, so that the wait after them doesn't find the
; next boundary EARLY or more cycles off.
VS_LEAD = 2 + 2 + 2 + 4 + 2 + 3         ; from reading the count to the VSYNC write
T_TO_CH0A = 2 + 2 + 2 + 3               ; ldx, sec, jmp, and the branch to them
T_SLOT_TO_VS_OFF = 5 + 3 + 5 + 2 + 3 + 2 + 3 + 4    ; from the pass to VSYNC off's first read, the shortest way
!if PAL {
T_FRAME_KIND = 3 + 2 + 2 + 3 + 2 + 4 + 4 + 3 + 4 + 3 + 4 + 3    ; (its branch counted with a page crossed)
VS_ON_MIN = VS_LEAD + T_FRAME_KIND + T_TO_CH0A + T_BODY_SHORT - 1 + T_SLOT_TO_VS_OFF
VS_OFF_MIN = VS_LEAD + 1 + T_TO_CH0A + 1 + T_BODY_SHORT
} else {
VS_ON_MIN = VS_LEAD + T_TO_CH0A + T_BODY_SHORT - 1 + T_SLOT_TO_VS_OFF
VS_OFF_MIN = VS_LEAD + T_TO_CH0A + T_BODY_SHORT
}
VS_MARGIN = 8                          ; (and a little more)
VS_ON_DELAY = (P_VS_ON - EARLY + VS_MARGIN - VS_ON_MIN > 0) * (P_VS_ON - EARLY + VS_MARGIN - VS_ON_MIN + 1)
VS_OFF_DELAY = (P_VS_OFF - EARLY + VS_MARGIN - VS_OFF_MIN > 0) * (P_VS_OFF - EARLY + VS_MARGIN - VS_OFF_MIN + 1)

; ---- the VSYNC slot: VSYNC on for 3 lines, with one pass; then off, with
; the slot's other passes. The frame's first boundary is VSYNC on's.
vs_on   lda #0
        sta fslot               ; (after the coming pass: VSYNC off)
-       lda INTIM
        cmp #EARLY
        bcc -
        adc #K_VS_ON
        sta TIM1T
        lda #2
        sta VSYNC               ; VSYNC on
!if PAL {
        lda frac                ; a frame with one pass more, when the fraction carries
        clc
        adc #EXTRA_INC
        sta frac
        ldy #0
        bcc +
        ldy #3
+       lda frame_kinds,y
        sta kpass
        lda frame_kinds + 1,y
        sta kvsoff
        lda frame_kinds + 2,y
        sta vspass
}
        +delay VS_ON_DELAY
        ldx #1
        sec
        jmp ch0a

vs_off  lda #WORK_SLOTS + 1
        sta fslot
-       lda INTIM
        cmp #EARLY
        bcc -
!if PAL {
        adc kvsoff
} else {
        adc #K_VS_OFF
}
        sta TIM1T
        lda #0
        sta VSYNC               ; VSYNC off
        +delay VS_OFF_DELAY
!if PAL {
        ldx vspass
} else {
        ldx #VS_PASSES
}
        sec
        jmp ch0a

!if PAL {
frame_kinds
        !byte K_PASS, K_VS_OFF, VS_PASSES
        !byte K_PASS_X, K_VS_OFF_X, VS_PASSES + 1
}

; ---- reset
start   cld
        ldx #0
        txa
-       dex
        txs
        pha
        bne -                   ; TIA and RAM cleared, the stack at $ff
        dex
        stx ticks               ; (-1: the first event is due at once)
        lda #<p_find
        sta wnext
        lda #>p_find
        sta wnext + 1
        lda #<TICK_SLOTS
        sta tleft
        lda #>TICK_SLOTS
        sta tleft + 1
!if PAL {
        lda #K_PASS
        sta kpass
        lda #K_VS_OFF
        sta kvsoff
        lda #VS_PASSES
        sta vspass
}
; The schedule starts a fixed time into a line, so that its VSYNC
; boundaries fall where they belong: the first is the boundary of VSYNC on.
        sta WSYNC
        lda #RESET_K            ; 2
        sta TIM1T               ; 4
        jmp vs_on
RESET_K = 2 * CYCLES_PER_LINE - VS_LEAD - 2 - 4 - 1 - RESET_CAL
RESET_CAL = 70                          ; (measured in Stella: so that VSYNC is written early in its line)


; A pass that finds its boundary still to come (A: the count) spends the
; wait on the song's work: when there is some, when the boundary is at
; least WAIT_ROOM cycles off, and not in the last NO_WAIT_SLOTS slots
; before VSYNC (nor in the VSYNC slot's first pass).
early   ldy wnext + 1
        beq .spin                       ; (no work)
        cmp #WAIT_ROOM
        bcc .spin
        ldy fslot
        cpy #NO_WAIT_SLOTS + 1
        bcc .spin
        stx passes
        ldy #WFLOOR
        sty wfloor
        ldy #$ff
        sty wlate
        ldx wchan
        jmp (wnext)
; Without work, the wait for the boundary is the pass's own, in a loop as
; short as the pass's: the same re-arm, then on to the pass.
.spin   lda INTIM
        cmp #EARLY
        bcc .spin
!if PAL {
        adc kpass
} else {
        adc #K_PASS
}
        sta TIM1T
        jmp ch0a
; A tick: the event has one less, and when its ticks are over and it is
; set up, the next one starts (`wnext` holds p_read's low byte then); then
; the slots to the next tick, in 256ths of a slot. (Last in the code, as
; its length depends on the tempo; its branches counted with a page
; crossed.)
        !set T = 3 - 1                  ; (`jmp tick`, less the branch not taken)
tick
!if TICK_SLOTS > 255 {
        lda tleft + 1           : +t 3  ; (slow tempos: more than 255 slots a tick)
        beq .tick               : +t 4
        dec tleft + 1
        jmp .no_tick
.tick
}
        dec ticks               : +t 5
        bpl .started            : +t 4
        lda wnext + 1           : +t 3
        bne .started            : +t 4
        lda #>p_read            : +t 2
        sta wnext + 1           : +t 3
.started
        lda tfrac               : +t 3
        adc #TICK_FRAC          : +t 2  ; (the carry clear, as in the slot)
        sta tfrac               : +t 3
        lda #<TICK_SLOTS        : +t 2
        adc #0                  : +t 2
        sta tleft               : +t 3
!if TICK_SLOTS > 255 {
        lda #>TICK_SLOTS        : +t 2
        adc #0                  : +t 2
        sta tleft + 1           : +t 3
}
        jmp .no_tick            : +t 3  ; (the carry clear)
T_TICK  = T
core_end

; ---- waveforms
; The bit patterns of the TIA's own waveforms of the same periods, each
; from the TIA's counters: four-, five- and nine-bit polynomials, and the
; 31-step tone (high for 18 steps, low for 13).
W_SQUARE = 0
W_POLY9 = 1
W_POLY4 = 2
W_R1813 = 3
W_POLY5 = 4
W_POLY5_4 = 5
W_R1813_POLY4 = 6

; The counters, stepped backwards: a waveform's table is written from its
; last bit to its first, starting from the counters' first state, which the
; whole period brings back.
!macro poly4_back { !set w_p4 = ((w_p4 << 1) & $f) | (((w_p4 >> 3) XOR w_p4) & 1) }
!macro poly5_back { !set w_p5 = ((w_p5 << 1) & $1f) | (((w_p5 >> 4) XOR (w_p5 >> 1)) & 1) }
!macro poly9_back { !set w_p9 = ((w_p9 << 1) & $1ff) | (((w_p9 >> 8) XOR (w_p9 >> 3)) & 1) }

; Steps the waveform back by one step and sets w_bit to its bit there. The
; TIA steps the counters forward so: a polynomial counter of n bits shifts
; right and takes (bit 0 XOR bit t) into bit n - 1 (t = 1, 2 and 4 for 4, 5
; and 9 bits); the 31-step tone counts 0 to 30, high below 18; the five-bit
; counter steps the four-bit one when its bit 0 is 1; the 31-step tone steps
; the four-bit counter at its two edges (0 and 18). The output is bit 0 of
; the four-bit counter in the last two.
!macro prev_bit .wave {
        !if .wave = W_SQUARE {
                !set w_sq = w_sq - 1
                !set w_bit = 1 - (w_sq & 1)
        }
        !if .wave = W_POLY4 {
                +poly4_back
                !set w_bit = w_p4 & 1
        }
        !if .wave = W_R1813 {
                !set w_d31 = (w_d31 + 30) % 31
                !set w_bit = w_d31 < 18
        }
        !if .wave = W_POLY5 {
                +poly5_back
                !set w_bit = w_p5 & 1
        }
        !if .wave = W_POLY9 {
                +poly9_back
                !set w_bit = w_p9 & 1
        }
        !if .wave = W_POLY5_4 {
                +poly5_back
                !if w_p5 & 1 { +poly4_back }
                !set w_bit = w_p4 & 1
        }
        !if .wave = W_R1813_POLY4 {
                !set w_d31 = (w_d31 + 30) % 31
                !if w_d31 = 0 | w_d31 = 18 { +poly4_back }
                !set w_bit = w_p4 & 1
        }
}

; One byte of a waveform's table: the .count bits before the ones already
; written, below a 1.
!macro wave_byte .wave, .count {
        !set .b = 1 << .count
        !for .i, 1, .count {
                +prev_bit .wave
                !set .b = .b | (w_bit << (.count - .i))
        }
        !byte .b
}

; A waveform's table: .periods periods of .steps steps, in bytes of 6 or 7
; bits (WAVE_BITS_MIN or more, so that a channel reads at most one byte a
; pass); the bytes with 7 come last, the first played.
WAVE_BITS_MIN = 6
!macro wave_table .wave, .steps, .periods {
        !set .bits = .steps * .periods
        !set .bytes = (.bits + 6) / 7
        !if .bits / .bytes < WAVE_BITS_MIN { !error "a waveform's table has bytes of fewer than ", WAVE_BITS_MIN, " bits" }
        !set w_sq = .bits
        !set w_p4 = 1
        !set w_p5 = 1
        !set w_p9 = 1
        !set w_d31 = 0
        !set .short = .bytes * 7 - .bits        ; bytes of 6 bits
        !for .k, 1, .bytes {
                !if .k <= .short { +wave_byte .wave, 6 } else { +wave_byte .wave, 7 }
        }
}

; ONES<n>_<waveform>: the most ones, in percent, in n to 2n - 1 steps of
; the waveform in a row (and so in n or more); WAVE_ONES_<n>: the most of
; the song's waveforms.
ONES8_SQUARE = 56
ONES16_SQUARE = 53
ONES32_SQUARE = 52
ONES64_SQUARE = 51
ONES128_SQUARE = 51
ONES8_POLY9 = 100
ONES16_POLY9 = 77
ONES32_POLY9 = 70
ONES64_POLY9 = 63
ONES128_POLY9 = 57
ONES8_POLY4 = 78
ONES16_POLY4 = 64
ONES32_POLY4 = 59
ONES64_POLY4 = 57
ONES128_POLY4 = 56
ONES8_R1813 = 100
ONES16_R1813 = 100
ONES32_R1813 = 74
ONES64_R1813 = 68
ONES128_R1813 = 64
ONES8_POLY5 = 78
ONES16_POLY5 = 69
ONES32_POLY5 = 59
ONES64_POLY5 = 56
ONES128_POLY5 = 54
ONES8_POLY5_4 = 100
ONES16_POLY5_4 = 90
ONES32_POLY5_4 = 76
ONES64_POLY5_4 = 72
ONES128_POLY5_4 = 63
ONES8_R1813_POLY4 = 100
ONES16_R1813_POLY4 = 100
ONES32_R1813_POLY4 = 100
ONES64_R1813_POLY4 = 97
ONES128_R1813_POLY4 = 82
!macro ones .o8, .o16, .o32, .o64, .o128 {
        !if .o8 > WAVE_ONES_8 { !set WAVE_ONES_8 = .o8 }
        !if .o16 > WAVE_ONES_16 { !set WAVE_ONES_16 = .o16 }
        !if .o32 > WAVE_ONES_32 { !set WAVE_ONES_32 = .o32 }
        !if .o64 > WAVE_ONES_64 { !set WAVE_ONES_64 = .o64 }
        !if .o128 > WAVE_ONES_128 { !set WAVE_ONES_128 = .o128 }
}
!set WAVE_ONES_8 = 0
!set WAVE_ONES_16 = 0
!set WAVE_ONES_32 = 0
!set WAVE_ONES_64 = 0
!set WAVE_ONES_128 = 0
tab_square      +wave_table W_SQUARE, 2, 7
        +ones ONES8_SQUARE, ONES16_SQUARE, ONES32_SQUARE, ONES64_SQUARE, ONES128_SQUARE
!ifdef POLY9 {
tab_poly9       +wave_table W_POLY9, 511, 1
        +ones ONES8_POLY9, ONES16_POLY9, ONES32_POLY9, ONES64_POLY9, ONES128_POLY9
}
!ifdef POLY4 {
tab_poly4       +wave_table W_POLY4, 15, 3
        +ones ONES8_POLY4, ONES16_POLY4, ONES32_POLY4, ONES64_POLY4, ONES128_POLY4
}
!ifdef R1813 {
tab_r1813       +wave_table W_R1813, 31, 1
        +ones ONES8_R1813, ONES16_R1813, ONES32_R1813, ONES64_R1813, ONES128_R1813
}
!ifdef POLY5 {
tab_poly5       +wave_table W_POLY5, 31, 1
        +ones ONES8_POLY5, ONES16_POLY5, ONES32_POLY5, ONES64_POLY5, ONES128_POLY5
}
!ifdef POLY5_4 {
tab_poly5_4     +wave_table W_POLY5_4, 465, 1
        +ones ONES8_POLY5_4, ONES16_POLY5_4, ONES32_POLY5_4, ONES64_POLY5_4, ONES128_POLY5_4
}
!ifdef R1813_POLY4 {
tab_r1813_poly4 +wave_table W_R1813_POLY4, 465, 1
        +ones ONES8_R1813_POLY4, ONES16_R1813_POLY4, ONES32_R1813_POLY4, ONES64_R1813_POLY4, ONES128_R1813_POLY4
}

; Per waveform symbol: its table and the index of the table's last byte.
!macro wave_column .part, .tab, .bits {
        !if .part = 0 { !byte <.tab }
        !if .part = 1 { !byte >.tab }
        !if .part = 2 { !byte (.bits + 6) / 7 - 1 }
}
!macro wave_columns .part {
        +wave_column .part, tab_square, 14
        !ifdef POLY9 { +wave_column .part, tab_poly9, 511 }
        !ifdef POLY4 { +wave_column .part, tab_poly4, 45 }
        !ifdef R1813 { +wave_column .part, tab_r1813, 31 }
        !ifdef POLY5 { +wave_column .part, tab_poly5, 31 }
        !ifdef POLY5_4 { +wave_column .part, tab_poly5_4, 465 }
        !ifdef R1813_POLY4 { +wave_column .part, tab_r1813_poly4, 465 }
}
wave_lo         +wave_columns 0
wave_hi         +wave_columns 1
wave_top        +wave_columns 2
player_end

; ---- the schedule, checked
; How late a pass may read the count: the lateness L at each read. A part
; of the work runs only while it can leave L within LATE_OK; from there on
; the passes and slots may add to L, the worst they can do: every sample
; steps, to a 1 as often as the song's waveforms allow (WAVE_ONES_<n>, by
; the steps counted), a table byte every WAVE_BITS_MIN steps per channel,
; and every slot its longest way and a tick as often as there can be one.
; EXC_m(k): the most the k passes after a read, m passes before the slot's
; end, add to L. LATE_OK is what the work in a slot's first pass may leave
; so that L stays within L_MAX; the wait's work, which may start in any
; pass, leaves L within W_END, what the worst of all EXC_1 allows.
; K_WINDOW passes are enough to see the worst: over them the passes must
; win time back, or the player can't keep up.
K_WINDOW = 128
!macro ones_for .steps {                ; WAVE_ONES_NOW: the most ones over .steps steps
        !if .steps < 8 { !set WAVE_ONES_NOW = 100 } else {
        !if .steps < 16 { !set WAVE_ONES_NOW = WAVE_ONES_8 } else {
        !if .steps < 32 { !set WAVE_ONES_NOW = WAVE_ONES_16 } else {
        !if .steps < 64 { !set WAVE_ONES_NOW = WAVE_ONES_32 } else {
        !if .steps < 128 { !set WAVE_ONES_NOW = WAVE_ONES_64 } else {
                !set WAVE_ONES_NOW = WAVE_ONES_128 } } } } }
}
!macro excess .m, .k {                  ; EXC: EXC_.m(.k)
        +ones_for 2 * .k
        !set .slots = (.k >= .m) * (1 + (.k - .m) / SLOT)
        !set .reloads = 2 * ((2 * .k + WAVE_BITS_MIN - 1) / WAVE_BITS_MIN)
        !set .ticks = (.slots + TICK_SLOTS - 1) / TICK_SLOTS
        !set EXC = .k * (T_PASS - 8.0 * (100 - WAVE_ONES_NOW) / 100) + .reloads * T_RELOAD + .slots * T_SLOT_LATE + .ticks * T_TICK - .k * P_PASS_MIN
}
!macro most_excess .m {                 ; EXC_MOST: the most of EXC_.m
        !set EXC_MOST = 0
        !for .k, 1, K_WINDOW {
                +excess .m, .k
                !if EXC > EXC_MOST { !set EXC_MOST = EXC }
        }
}
P_PASS_MIN = P_PASS - PAL               ; (a PAL frame with one pass more)
        +excess SLOT, K_WINDOW
        !if EXC >= 0 { !error "the passes can't keep up: they win no time back over ", K_WINDOW, " passes" }
        +most_excess SLOT
LATE_OK = int(L_MAX - EXC_MOST)
        !if PART_LONGEST - T_TEST + T_DISPATCH > LATE_OK { !error "the longest part of the work, ", PART_LONGEST, " cycles, leaves too little room for the passes after it" }
R_DISPATCH = 255 - (LATE_OK - PART_LONGEST + T_TEST - T_DISPATCH)
; A slot that finds room but no work to start leaves L within LATE_OK too.
        !if 255 - R_DISPATCH + T_SLOT_ROOM > LATE_OK { !error "a slot with room leaves the passes too late" }
; The wait's work ends before the boundary; the pass's read after it is
; at most W_END late (a test that fails, and the way back).
        +most_excess 1
W_EXC   = EXC_MOST
W_END   = L_MAX - W_EXC
; The wait's work runs a part only when it ends at most W_ALLOW cycles
; past the boundary: WFLOOR is the longest part's way from its test's read
; to the next's, less W_ALLOW; WAIT_ROOM the same from the wait's read.
W_ALLOW = W_END - T_SAVE_TO_READ
WFLOOR  = PART_RUN_LONGEST - W_ALLOW
WAIT_ROOM = WFLOOR - T_TEST + 2 + 3 + 3 + 3 + 2 + 2 + 3 + 2 + 2 + 3 + 2 + 3 + 2 + 3 + 3 + 5
        !if W_ALLOW < 0 { !error "the wait's work leaves too little room for the passes after it" }
; Near VSYNC no work is done: the last NO_WORK_SLOTS slots of the frame
; bring L from LATE_OK down to VS_LATE, so that VSYNC is written within its
; line (counted from the work in a work slot's first pass); and the wait
; does none in the last NO_WAIT_SLOTS, from W_END (counted from the last
; pass of a slot).
VS_LATE = CYCLES_PER_LINE - 10
; From a pass that waited for its boundary (its read at most SPIN_LATE
; late), the last pass before VSYNC and the way there (T_TO_VS) must fit.
SPIN_LATE = 8
T_TO_VS = 2 + 3 + 5 + 3 + 3 + 2 + 3
        !if SPIN_LATE + T_PASS + 2 * T_RELOAD - P_PASS_MIN + T_TO_VS > VS_LATE { !error "the last pass before VSYNC can leave it too late" }
!macro no_work_slots ~.slots, .late, .m {
        !set .slots = 0
        !for .n, 0, WORK_SLOTS {
                !if .slots = 0 {
                        +excess .m, .m + SLOT * .n
                        !if .late + EXC <= VS_LATE { !set .slots = .n + (.n = 0) }
                }
        }
        !if .slots = 0 | .slots > WORK_SLOTS - 2 { !error "too little time before VSYNC for the schedule to catch up" }
}
        +no_work_slots ~NO_WORK_SLOTS, LATE_OK, SLOT
        +no_work_slots ~NO_WAIT_SLOTS, W_END, 1
