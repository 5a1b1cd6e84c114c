; varnel's player for the Atari 2600: plays the song that varnel converted,
; two channels synthesized in software, over and over.
;
; The including file puts this at $f000 after "def.h" (BPM and the waveform
; symbols) and sets PAL to 1 for PAL machines (0 or undefined: NTSC); the
; song ("music.asm") and the note table of the TV standard follow it. The
; reset and IRQ vectors point at `start`.
;
; How it plays
; - Samples. Every 88 CPU cycles on average (the rate constant of the note
;   tables, within 0.1 %) each channel adds its note value to a 16-bit
;   accumulator; a sample without a carry steps the channel's waveform one
;   bit, and the channel's level (AUDV; AUDC 0 holds the TIA's output at 1)
;   becomes its volume while the bit is 1, else 0.
; - Pacing. The sample loop runs from RAM (its note values, accumulators and
;   volumes are operands of its own instructions) and is paced by the RIOT
;   timer in 1-cycle mode: each sample re-arms the timer relative to the
;   count it has just read, so the boundaries between samples stay where
;   they belong even when a sample's work runs long; the following samples
;   catch up. The work may vary from sample to sample, the schedule doesn't.
; - Picture. The schedule is laid out frame by frame: a frame is a whole
;   number of samples whose periods add up to exactly 262 (NTSC) or 312
;   (PAL) lines, and VSYNC is switched right at two of its boundaries, on
;   for exactly 3 lines. The screen is black.
; - Song. Y counts down the samples to the next frame event, X those of a
;   slot (SLOT samples). Each slot advances the tick clock by its share of a
;   tick, and does one piece of the work of starting an event: read it, set
;   up channel 1, set up channel 2. No piece runs long enough to disturb the
;   schedule, and none runs just before a frame event.
;
; The pattern stream, as varnel writes it: per event a duration byte (bits
; 7-2: ticks - 1; bit 0: channel 1 unchanged; bit 1: channel 2 unchanged),
; then two bytes per changed channel: volume * 8 + waveform symbol, note
; index. A volume field above 15 is the tracker's volume 0: silence.

        !ifndef PAL { PAL = 0 }
        !if BPM < 1 { !error "BPM 0 can't be played: give the song a default BPM from 1 to 255" }

; ---- TIA and RIOT registers
VSYNC   = $00
WSYNC   = $02
AUDV0   = $19
AUDV1   = $1a
INTIM   = $0284
TIMINT  = $0285
TIM1T   = $0294

; ---- timing
CYCLES_PER_LINE = 76
P_SAMPLE        = 88            ; cycles of an ordinary sample
; A frame is a whole number of samples: 226 (NTSC, 88.106 cycles each on
; average) or 269 (PAL, 88.149 cycles). It is laid out in phases: phase 0
; of one sample, then phases of PHASE samples (the last one shorter). At
; phase 0's boundary the player waits for the start of the next line,
; switches VSYNC on there and starts the schedule over from that line:
; phase 1 starts P_START cycles later, in the third line, whose end (a
; WSYNC away) switches VSYNC off again. The first samples of SHORT_PHASES
; phases from phase 2 on are SHORTEN cycles shorter, so that the next phase
; 0 comes P_WAIT cycles before a line's start.
PHASE           = 15
P_START         = 160
P_WAIT          = 60
!if PAL {
FRAME_LINES     = 312
FRAME_SAMPLES   = 269
CPU_HZ          = 1182298.0
} else {
FRAME_LINES     = 262
FRAME_SAMPLES   = 226
CPU_HZ          = 1193181.8181818
}
FRAME_CYCLES    = FRAME_LINES * CYCLES_PER_LINE
RATE            = CPU_HZ * FRAME_SAMPLES / FRAME_CYCLES
PHASES          = 1 + (FRAME_SAMPLES - 1 + PHASE - 1) / PHASE
LAST_PHASE_SAMPLES = FRAME_SAMPLES - 1 - (PHASES - 2) * PHASE
DEFICIT         = P_START + (FRAME_SAMPLES - 1) * P_SAMPLE + P_WAIT - FRAME_CYCLES
SHORTEN         = 15
SHORT_PHASES    = (DEFICIT + SHORTEN - 1) / SHORTEN
        !if SHORT_PHASES > PHASES - 2 { !error "the frame can't be laid out" }
        !if P_START <= 2 * CYCLES_PER_LINE | P_START >= 3 * CYCLES_PER_LINE - 40 { !error "phase 1 must start early in the third line" }
; Cycles from reading the timer to re-arming it: in the sample loop's wait,
; when it catches up, and at a phase's start. A period of P cycles then
; takes the constant P - delay - 1 (the carry adds the 1).
WAIT_DELAY      = 10
CATCH_DELAY     = 6
PHASE_DELAY     = 8
START_DELAY     = 9             ; (from the line's start to the timer's write)
; The sample loop waits while the timer reads below EARLY: it is never
; further than that before a boundary when it starts to wait (at least
; MIN_WORK cycles of the two channels' work and more lie between a re-arm
; and the next wait), so a count of EARLY or more means a boundary passed,
; up to 256 - EARLY cycles ago.
MIN_WORK        = 38
START_WORK      = 90            ; (at least this much lies between phase 0's re-arm and the next wait)
EARLY           = P_START - START_DELAY - START_WORK
        !if EARLY < P_SAMPLE - WAIT_DELAY - MIN_WORK { !error "EARLY is too small" }
; The first boundary, relative to a line start (WSYNC).
START_K         = 160

; A tick lasts 2.5 / BPM seconds: TICK samples and TICK_FRAC 256ths.
TICK_SAMPLES    = 2.5 * RATE / BPM
TICK            = int(TICK_SAMPLES)
TICK_FRAC       = int((TICK_SAMPLES - TICK) * 256 + 0.5)
; No piece of work is done in the phase before phase 0 or in phase 0: the
; VSYNC boundaries are kept on time.

; ---- RAM: the sample loop from $80, then its state
RAM             = $80
RAM_CODE_BYTES  = 88            ; the sample loop's code, checked below

; A channel's code: offsets of its operands. The two channels' code, and
; their state, are CHANNEL_BYTES apart.
CH_NOTE_LO      = 3
CH_NOTE_HI      = 9
CH_LEVEL        = 18
CH_VOL          = 19
CHANNEL_BYTES   = 27

; Channel state (channel 2's is CHANNEL_BYTES further on)
bits0   = RAM + RAM_CODE_BYTES  ; waveform bits still to play, a 1 above them
idx0    = bits0 + 1             ; index of the next table byte
first0  = bits0 + 2             ; index of the table's first byte, plus 1
tab0    = bits0 + 3             ; the table, less its first index (2 bytes)
; Song state, between the channels' states
seqpos  = bits0 + 5             ; next entry of the sequence
ptr     = bits0 + 6             ; the pattern being played (2 bytes)
ppos    = bits0 + 8             ; read position in it
plen    = bits0 + 9             ; its length
ticks   = bits0 + 10            ; ticks left in the event, less 1
tick_left = bits0 + 11          ; samples to the next tick (2 bytes), and 256ths
tick_frac = bits0 + 13
pending = bits0 + 14            ; pieces of work left: 3 read the event, 2, 1 set up channel 1, 2
event   = bits0 + 15            ; the event's duration byte
fphase  = bits0 + 16            ; the frame phase to come
slice   = bits0 + 17            ; samples of the phase going on
elapsed = bits0 + 18            ; samples not yet counted by the tick clock
bits1   = bits0 + CHANNEL_BYTES
idx1    = idx0 + CHANNEL_BYTES
first1  = first0 + CHANNEL_BYTES
tab1    = tab0 + CHANNEL_BYTES
        !if elapsed >= bits1 { !error "the song's state overlaps channel 2's" }
        !if tab1 + 2 > $fc { !error "the channels' state leaves no room for the stack" }

; One channel's sample: 17 cycles when its waveform doesn't step. The carry
; is set on entry and on exit.
!macro channel .audv, .bits {
.start
        lda #0                  ; 2     accumulator += note value
        adc #$ff                ; 2     (note value - 1: the carry is set; $ffff never steps)
        sta .start + 1          ; 3
        lda #0                  ; 2
        adc #$ff                ; 2
        sta .start + 7          ; 3
        bcs .done               ; 3/2   a carry: no step
        lsr .bits               ; 5     the next bit into the carry
        beq reload_j            ; 2/3   only the sentinel came out: load the next byte
        lda #0                  ; 2     bit 1: the volume
        bcs .out                ; 3/2
        lda #0                  ; 2     bit 0: silence
        sec                     ; 2
.out    sta .audv               ; 3
.done
        !if .done - .start != CHANNEL_BYTES { !error "a channel's code changed size" }
}

; Loads the next byte of a channel's waveform, its first bit into the carry,
; and goes on to play it. The table of a waveform of P bits holds them in
; ceil(P / 8) bytes, read from the first to the last, bit 0 first; the first
; byte holds the bits that don't fill a whole byte and a 1 above them. The
; indexes run up to 255, so that passing the last byte is a zero.
!macro reload .bits, .idx, .first, .tab, .level {
        ldy .idx
        lda (.tab),y
        cpy .first              ; carry: a whole byte, not the first
        ror                     ; 8 bits below a new sentinel, or the first byte's own
        iny
        bne +
        ldy .first              ; past the last byte: the first one next
        dey
+       sty .idx
        sta .bits
        jmp .level
}

; ---- reset
start   cld
        ldx #0
        txa
-       dex
        txs
        pha
        bne -                   ; TIA and RAM cleared, stack at $ff
        ldx #ram_image_end - ram_image - 1
-       lda ram_image,x
        sta RAM,x
        dex
        bpl -
        lda #3
        sta pending             ; the first event: read at once
        ldx #1                  ; the first phase, 0, starts at the second boundary
        sta WSYNC
        lda #START_K            ; the first boundary, a fixed time into a line
        sta TIM1T
        jmp RAM

; ---- the sample loop, run from RAM. X counts down the samples to the
; next scheduled work; the carry is set at the end of each sample.
ram_image
        !pseudopc RAM {
ram_top
-       lda INTIM               ; 4     wait for the boundary: the count passes zero
        cmp #EARLY              ; 2
        bcc -                   ; 2/3
        adc #P_SAMPLE - WAIT_DELAY - 1 ; 2   the next boundary, P_SAMPLE after this one
        sta TIM1T               ; 4
ram_synth
ch0     +channel AUDV0, bits0
ch1     +channel AUDV1, bits1
        dex                     ; 2
loop_back
        bne ram_top             ; 3/2   (to ram_catch while catching up)
        jmp phase
reload_j jmp reload
; Behind schedule: the boundary has passed, perhaps by more than the wait
; could tell.
ram_catch
        lda INTIM               ; 4
        adc #P_SAMPLE - CATCH_DELAY - 1 ; 2
        sta TIM1T               ; 4
        bcc ram_synth           ; 3/2   still behind
        jmp caught_up
ram_end
        }
ram_image_end
        !if ram_end - RAM != RAM_CODE_BYTES { !error "the sample loop takes ", ram_end - RAM, " bytes, not RAM_CODE_BYTES" }
        !if ch1 - ch0 != CHANNEL_BYTES { !error "the channels are not CHANNEL_BYTES apart" }

; Its bits ran out: the channel whose bits are 0.
reload  lda bits0
        bne reload1
reload0 +reload bits0, idx0, first0, tab0, ch0 + CH_LEVEL
reload1 +reload bits1, idx1, first1, tab1, ch1 + CH_LEVEL

; ---- catching up: the loop goes on at ram_catch, without waiting, until
; the next boundary is again still to come
catch_if
        bcs caught_up           ; (given the carry of a re-arm: no need)
catch   lda #ram_catch - (loop_back + 2)
        !byte $2c               ; (skips the next instruction)
caught_up
        lda #ram_top - (loop_back + 2)
        sta loop_back + 1
        sec
        jmp ram_synth

; ---- the frame's phases: X = 0, the boundary to come starts phase fphase.
; First the work, while waiting for it (none before phases 0 and 1, so that
; VSYNC keeps its lines): the tick clock advances by the samples gone by,
; and one of the three pieces of the work of starting an event is done (read
; it; set up channel 1; set up channel 2), if one is pending and the
; schedule isn't behind. Then the boundary: the timer for the phase's first
; sample, VSYNC.
        !zone phase
phase   lda fphase
        cmp #2
        bcc .boundary
        sec
        lda tick_left
        sbc elapsed
        sta tick_left
        bcs +
        dec tick_left + 1
        bpl +
        lda tick_frac           ; a tick: the next one in TICK samples, and the fraction
        adc #TICK_FRAC          ; (the carry is clear)
        sta tick_frac
        lda tick_left
        adc #<TICK
        sta tick_left
        lda tick_left + 1
        adc #>TICK
        sta tick_left + 1
        dec ticks
        bpl +                   ; the event goes on
        lda #3                  ; it is over: start the next one
        sta pending
+       lda #0
        sta elapsed
        ldy pending
        beq .boundary
        lda fphase
        cmp #PHASES - 1
        bcs .boundary           ; the last phase, perhaps short, to come: nor there
        lda INTIM
        cmp #EARLY
        bcs .boundary           ; behind schedule
        dey
        sty pending             ; 2: read the event, 1: channel 1, 0: channel 2
        cpy #2
        bcc +
        jsr read_event
        bcs .boundary           ; (read_event leaves the carry set)
+       lda event
        and chan_unchanged,y
        bne .boundary
        ldx chan_state,y
        jsr apply
        ldy pending
        ldx chan_audv,y
        sta 0,x
.boundary
        ldy fphase              ; the phase's samples
        ldx #PHASE
        tya
        bne +
        ldx #1
+       cpy #PHASES - 1
        bne +
        ldx #LAST_PHASE_SAMPLES
+       stx slice
        txa
        clc
        adc elapsed
        sta elapsed
-       lda INTIM               ; wait for the boundary
        cmp #EARLY
        bcc -
        tya
        bne +
        sta WSYNC               ; phase 0: VSYNC on at the start of the next line,
        lda #2                  ; and the schedule starts over from there
        sta VSYNC
        lda #P_START - START_DELAY - 1
        sta TIM1T
        sec
        bcs .next
+       lda INTIM
        adc phase_k,y           ; (the carry is set)
        sta TIM1T
        cpy #1
        bne .next
        sta WSYNC               ; phase 1: VSYNC off at the start of a line, 3 lines after on
        ldx #0
        stx VSYNC
.next   php                     ; (the carry: is the next boundary still to come?)
        iny
        cpy #PHASES
        bcc +
        ldy #0
+       sty fphase
        ldx slice
        plp
        jmp catch_if
; Per piece of setting up a channel (0: channel 2, 1: channel 1): the
; event's "unchanged" bit, the channel's state, its AUDV register.
chan_unchanged  !byte 2, 1
chan_state      !byte CHANNEL_BYTES, 0
chan_audv       !byte AUDV1, AUDV0
; Per phase: the timer constant for its first sample.
!macro period .p { !byte .p - PHASE_DELAY - 1 }
phase_k         !byte 0                 ; (phase 0 starts the schedule over)
                +period P_SAMPLE
        !for .i, 2, PHASES - 1 {
                !if .i < SHORT_PHASES + 1 {
                        +period P_SAMPLE - SHORTEN
                } else {
                        !if .i = SHORT_PHASES + 1 {
                                +period P_SAMPLE - DEFICIT + (SHORT_PHASES - 1) * SHORTEN
                        } else {
                                +period P_SAMPLE
                        }
                }
        }
        !if >phase_k != >(phase_k + PHASES - 1) { !error "phase_k crosses a page" }

; Reads the next event's duration byte, from the next pattern of the
; sequence when this one is done (after the last, from the first again).
        !zone read_event
read_event
        ldy ppos
        cpy plen
        bcc .read
        ldx seqpos
        lda sequence,x
        bne +
        tax                     ; the end marker
        lda sequence
+       inx
        stx seqpos
        tax                     ; the pattern's number, from 1
        lda pattern_lookup_lo - 1,x
        sta ptr
        eor #$ff
        sec
        adc pattern_lookup_lo,x ; it ends where the next one starts
        sta plen
        txa
        lsr
        tax
        lda pattern_lookup_hi,x ; bits 8-11: the high half for odd numbers, the low for even
        bcc +
        lsr
        lsr
        lsr
        lsr
+       ora #>$f000
        sta ptr + 1
        ldy #0
.read   lda (ptr),y
        iny
        sty ppos
        sta event
        lsr
        lsr
        sta ticks
        sec
        rts

; Sets up channel X (0 or CHANNEL_BYTES) from its entry at ptr + ppos and
; returns its level until its waveform's first step.
        !zone apply
apply   ldy ppos
        lda (ptr),y             ; volume * 8 + waveform symbol
        pha
        and #7
        tay
        lda wave_lo,y
        sta tab0,x
        lda wave_hi,y
        sta tab0 + 1,x
        lda wave_first,y
        sta first0,x
        sta idx0,x
        dec idx0,x              ; the first byte next
        pla
        bmi +                   ; a volume field above 15: silence
        lsr
        lsr
        lsr
        !byte $2c               ; (skips the next instruction)
+       lda #0
        sta ch0 + CH_VOL,x
        ldy ppos
        iny
        lda (ptr),y             ; note index
        iny
        sty ppos
        tay
        lda note_table_lo,y     ; the loop adds with the carry set: note value - 1
        sec
        sbc #1
        sta ch0 + CH_NOTE_LO,x
        lda note_table_hi,y
        sbc #0
        sta ch0 + CH_NOTE_HI,x
        lda ch0 + CH_VOL,x
        rts
core_end

; ---- waveforms
; The bit patterns of the TIA's own waveforms of the same periods, each
; from the TIA's counters: four-, five- and nine-bit polynomials, and the
; 31-step tone (high for 18 steps, low for 13).
!set w_p4 = 1
!set w_p5 = 1
!set w_p9 = 1
!set w_d31 = 0
!set w_sq = 0

!macro poly4_step { !set w_p4 = (w_p4 >> 1) | (((w_p4 XOR (w_p4 >> 1)) & 1) << 3) }
!macro poly5_step { !set w_p5 = (w_p5 >> 1) | (((w_p5 XOR (w_p5 >> 2)) & 1) << 4) }
!macro poly9_step { !set w_p9 = (w_p9 >> 1) | (((w_p9 XOR (w_p9 >> 4)) & 1) << 8) }
!macro d31_step { !set w_d31 = (w_d31 + 1) % 31 }

W_SQUARE = 0
W_POLY9 = 1
W_POLY4 = 2
W_R1813 = 3
W_POLY5 = 4
W_POLY5_4 = 5
W_R1813_POLY4 = 6

; Sets w_bit to the waveform's next bit and steps it.
!macro next_bit .wave {
        !if .wave = W_SQUARE {
                !set w_bit = w_sq
                !set w_sq = 1 - w_sq
        }
        !if .wave = W_POLY4 {
                !set w_bit = w_p4 & 1
                +poly4_step
        }
        !if .wave = W_R1813 {
                !set w_bit = w_d31 < 18
                +d31_step
        }
        !if .wave = W_POLY5 {
                !set w_bit = w_p5 & 1
                +poly5_step
        }
        !if .wave = W_POLY9 {
                !set w_bit = w_p9 & 1
                +poly9_step
        }
        !if .wave = W_POLY5_4 {         ; the five-bit counter clocks the four-bit one
                !set w_bit = w_p4 & 1
                !if w_p5 & 1 { +poly4_step }
                +poly5_step
        }
        !if .wave = W_R1813_POLY4 {     ; each edge of the 31-step tone clocks the four-bit counter
                !set w_bit = w_p4 & 1
                !if w_d31 = 0 | w_d31 = 18 { +poly4_step }
                +d31_step
        }
}

; A waveform's table: .period bits, laid out for the reload above.
!macro wave_table .wave, .period {
        !set .bytes = (.period + 7) >> 3
        !set .part = .period - 8 * (.bytes - 1)
        !set .b = 0
        !for .i, 0, .part - 1 {
                +next_bit .wave
                !set .b = .b | (w_bit << .i)
        }
        !if .part < 8 { !set .b = .b | (1 << .part) }
        !byte .b
        !if .bytes > 1 {
                !for .k, 1, .bytes - 1 {
                        !set .b = 0
                        !for .i, 0, 7 {
                                +next_bit .wave
                                !set .b = .b | (w_bit << .i)
                        }
                        !byte .b
                }
        }
}

tab_square      +wave_table W_SQUARE, 8         ; 4 periods of 2 steps
tab_square_end
!ifdef POLY9 {
tab_poly9       +wave_table W_POLY9, 511
tab_poly9_end
}
!ifdef POLY4 {
tab_poly4       +wave_table W_POLY4, 15
tab_poly4_end
}
!ifdef R1813 {
tab_r1813       +wave_table W_R1813, 31
tab_r1813_end
}
!ifdef POLY5 {
tab_poly5       +wave_table W_POLY5, 31
tab_poly5_end
}
!ifdef POLY5_4 {
tab_poly5_4     +wave_table W_POLY5_4, 465
tab_poly5_4_end
}
!ifdef R1813_POLY4 {
tab_r1813_poly4 +wave_table W_R1813_POLY4, 465
tab_r1813_poly4_end
}

; Per waveform symbol: the table less its first index (256 less its size),
; and that index plus 1.
!macro wave_entry .tab, .end, .part {
        !if .part = 0 { !byte <(.tab - 256 + .end - .tab) }
        !if .part = 1 { !byte >(.tab - 256 + .end - .tab) }
        !if .part = 2 { !byte <(257 - (.end - .tab)) }
}
!macro wave_column .part {
        +wave_entry tab_square, tab_square_end, .part
        !ifdef POLY9 { +wave_entry tab_poly9, tab_poly9_end, .part }
        !ifdef POLY4 { +wave_entry tab_poly4, tab_poly4_end, .part }
        !ifdef R1813 { +wave_entry tab_r1813, tab_r1813_end, .part }
        !ifdef POLY5 { +wave_entry tab_poly5, tab_poly5_end, .part }
        !ifdef POLY5_4 { +wave_entry tab_poly5_4, tab_poly5_4_end, .part }
        !ifdef R1813_POLY4 { +wave_entry tab_r1813_poly4, tab_r1813_poly4_end, .part }
}
wave_lo         +wave_column 0
wave_hi         +wave_column 1
wave_first      +wave_column 2
player_end

; ---- what the size report counts for the player
PLAYER_BYTES = 290
!if core_end - start > PLAYER_BYTES {
        !warn "the player's core takes ", core_end - start, " bytes, more than the ", PLAYER_BYTES, " the size report counts"
}
