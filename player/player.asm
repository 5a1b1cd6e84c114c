; varnel's player for the Atari 2600: plays the song that varnel converted,
; two channels synthesized in software, over and over.
;
; The including file puts this at $f000 after "def.h" (BPM and the waveform
; symbols) and sets PAL to 1 for PAL machines (0 or undefined: NTSC); the
; song ("music.asm") and the note table of the TV standard follow it. The
; reset and IRQ vectors point at `start`.
;
; How it plays
; - Samples. About every 88 CPU cycles (226 samples in an NTSC frame of
;   19912 cycles, 269 1/3 in a PAL one of 23712: the rate constant of the note
;   tables within 0.1 %) each channel adds its note value to a 16-bit
;   accumulator; a sample without a carry steps the channel's waveform one
;   bit, and the channel's level (AUDV; AUDC 0 holds the TIA's output at 1)
;   becomes its volume while the bit is 1, else 0.
; - Pacing. The sample loop runs from RAM (note values, accumulators and
;   volumes are operands of its own instructions) and is paced by the RIOT
;   timer in 1-cycle mode: each sample re-arms the timer relative to the
;   count it has just read, so the boundaries between samples stay exactly
;   where they belong even when a sample's work runs long; the samples after
;   it catch up. Work may vary from sample to sample, the schedule doesn't.
; - Picture. A frame is a fixed number of samples whose periods add up to
;   exactly 262 (NTSC) or 312 (PAL) lines, so the schedule keeps its place
;   in the frame for good. Two of its boundaries are a little before the
;   start of the lines where VSYNC goes on and, 3 lines later, off: there
;   the player waits for the line (WSYNC) and switches VSYNC. The screen is
;   black.
; - Song. The frame is cut into slots of SLOT samples, X counting them down.
;   Between two slots the tick clock advances by a slot's share of a tick,
;   and, if the schedule isn't behind, one piece of the work of starting an
;   event is done: read it, set up channel 1, set up channel 2. A piece
;   takes the place of the slot's first sample, which is owed and played at
;   once at the start of a later slot with no piece to do; so the pieces
;   don't push the schedule far behind, and every frame plays its samples.
;   Nothing of this happens just before VSYNC.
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
TIM1T   = $0294

; ---- timing
; The timer, written with w, reads w, w - 1, ... 0, then 255, 254, ...: a
; boundary is the cycle at which it reads 255. A write of w, d cycles after
; reading a count of 255 - l (a boundary l cycles ago), puts the next one at
; P cycles after that boundary when w = 255 - l + P - d - TIMER_LAG.
TIMER_LAG       = 0
CYCLES_PER_LINE = 76
P_SAMPLE        = 88            ; the period of an ordinary sample
WAIT_DELAY      = 10            ; the sample loop: from reading the count to re-arming
VS_DELAY        = 12            ; the VSYNC boundaries
K_SAMPLE        = P_SAMPLE - WAIT_DELAY - TIMER_LAG - 1     ; (the carry adds 1)
!if PAL {
FRAME_LINES     = 312
FRAME_SAMPLES   = 269           ; boundaries; every third frame has one more sample
CPU_HZ          = 1182298.0
} else {
FRAME_LINES     = 262
FRAME_SAMPLES   = 226
CPU_HZ          = 1193181.8181818
}
FRAME_CYCLES    = FRAME_LINES * CYCLES_PER_LINE
; The frame's slots, in the order they are played: VSYNC on (VS_ON_LEN
; samples), VSYNC off (VS_OFF_LEN samples), then WORK_SLOTS slots of SLOT
; samples. fslot counts them down: 1 is VSYNC on, 0 VSYNC off.
SLOT            = 16
VS_ON_LEN       = 2
WORK_SLOTS      = (FRAME_SAMPLES - VS_ON_LEN) / SLOT - 1
VS_OFF_LEN      = FRAME_SAMPLES - VS_ON_LEN - WORK_SLOTS * SLOT
SLOTS           = WORK_SLOTS + 2
; The boundary where VSYNC goes on comes VS_MARGIN cycles before the start
; of its line, the one where it goes off VS_MARGIN cycles before the start
; of the line 3 lines later. The first periods of the two VSYNC slots
; differ from P_SAMPLE so that the frame's periods add up to its cycles.
VS_MARGIN       = 70
P_VS_ON         = 3 * CYCLES_PER_LINE - (VS_ON_LEN - 1) * P_SAMPLE
P_VS_OFF        = FRAME_CYCLES - (FRAME_SAMPLES - 2) * P_SAMPLE - P_VS_ON
; After the re-arm at a VSYNC boundary, a count not below the limit (as a
; signed difference: the count may have wrapped) means there is still time
; to wait for the line: the WSYNC write comes 9 cycles after the re-arm and
; must come before the line starts. Otherwise the boundary was met late, and
; VSYNC is switched at once, still within the right line.
!macro vs_k .p { !byte .p - VS_DELAY - TIMER_LAG - 1 }
WSYNC_DELAY     = 21            ; from reading the count to the WSYNC write
!macro vs_limit .p { !byte .p - VS_DELAY - TIMER_LAG - 1 - VS_MARGIN + WSYNC_DELAY + 1 }
; The sample loop waits while the timer reads below EARLY: it never starts
; to wait further than that before a boundary, so a count of EARLY or more
; means a boundary passed, up to 256 - EARLY cycles ago.
EARLY           = 36
; Work between slots is only started when the schedule is at most
; WORK_LATE cycles behind: a piece (up to about 150 cycles) or a sample owed
; (up to about 140) then still ends within the 256 - EARLY cycles that the
; wait can tell, with room for a slow sample after it.
WORK_LATE       = 50
OWED_LATE       = 20            ; (for a sample owed, which may take as long as two)
; At the end of a piece the slot's first boundary has passed: the least
; that comes before (the tick clock, the slot's dispatch and the shortest
; piece, about 110 cycles) is more than the time left to it (at most 31).
; K_DONE re-arms from there for the slot's second boundary (8 cycles from
; reading the count to writing the timer).
K_DONE          = P_SAMPLE - 8 - TIMER_LAG - 1
        !if P_VS_OFF < 40 | P_VS_ON < 40 { !error "a VSYNC period is too short" }
        !if VS_MARGIN > 97 | VS_MARGIN < 30 { !error "VS_MARGIN out of range" }
        !if WORK_SLOTS < 4 { !error "too few slots" }

; A tick lasts 2.5 / BPM seconds. The tick clock adds TICK_INC at every
; slot, a tick each time it carries (24 bits for the slowest tempos, where
; 16 would miss the tempo by more than 0.5 %).
TICK_SCALE      = 2.5 * CPU_HZ / BPM / FRAME_CYCLES * SLOTS    ; slots per tick
        !if TICK_SCALE < 2 { !error "BPM ", BPM, " is faster than the player can play: give the song a default BPM from 1 to 255" }
!if 65536 / TICK_SCALE < 200 {
TICK_BYTES      = 3
TICK_INC        = int(16777216 / TICK_SCALE + 0.5)
} else {
TICK_BYTES      = 2
TICK_INC        = int(65536 / TICK_SCALE + 0.5)
}

; ---- RAM: the sample loop from $80, then its state
RAM             = $80
RAM_CODE_BYTES  = 78            ; checked below

; A channel's code: offsets of its operands. The two channels' code, and
; their state, are CHANNEL_BYTES apart.
CH_ACC_LO       = 2
CH_NOTE_LO      = 4
CH_ACC_HI       = 8
CH_NOTE_HI      = 10
CH_LEVEL        = 19
CH_VOL          = 20
CHANNEL_BYTES   = 27

; Channel state (channel 2's is CHANNEL_BYTES further on)
bits0   = RAM + RAM_CODE_BYTES  ; waveform bits still to play, a 1 above them
idx0    = bits0 + 1             ; index of the next table byte
top0    = bits0 + 2             ; index of the table's last byte
tab0    = bits0 + 3             ; the waveform's table (2 bytes)
; Song state, between the channels' states
seqpos  = bits0 + 5             ; next entry of the sequence
ptr     = bits0 + 6             ; next byte of the pattern (2 bytes)
pend    = bits0 + 8             ; where the pattern ends (2 bytes)
event   = bits0 + 10            ; "unchanged" bits of the event
ticks   = bits0 + 11            ; ticks left in the event, less 1
pending = bits0 + 12            ; work to do: 3 read the event, 2 set up channel 1, 1 channel 2
fslot   = bits0 + 13            ; the slot going on
tick    = bits0 + 14            ; the tick clock (2 or 3 bytes)
fcount  = bits0 + 17            ; PAL: VSYNC boundaries to the next frame with one more sample
owed    = bits0 + 18            ; samples owed, to be played at once
bits1   = bits0 + CHANNEL_BYTES
idx1    = idx0 + CHANNEL_BYTES
top1    = top0 + CHANNEL_BYTES
tab1    = tab0 + CHANNEL_BYTES
        !if owed >= bits1 { !error "the song's state overlaps channel 2's" }
        !if tab1 + 2 > $f8 { !error "the channels' state leaves no room for the stack" }

; One channel's sample: 19 cycles when its waveform doesn't step, 33 or 34
; when it does.
!macro channel .audv, .bits, .reload {
.start
        clc                     ; 2
        lda #0                  ; 2     accumulator += note value
.note_lo
        adc #$ff                ; 2     ($ffff: only every 65536th sample steps)
        sta .start + CH_ACC_LO  ; 3
        lda #0                  ; 2
.note_hi
        adc #$ff                ; 2
        sta .start + CH_ACC_HI  ; 3
        bcs .done               ; 3/2   a carry: no step
        lsr .bits               ; 5     the next bit into the carry
        beq .reload             ; 2/3   only the 1 above the bits came out: the next byte
.level  lda #0                  ; 2     bit 1: the volume
        bcs .out                ; 3/2
        lda #0                  ; 2     bit 0: silence
.out    sta .audv               ; 3
.done
        !if .done - .start != CHANNEL_BYTES | .note_lo + 1 - .start != CH_NOTE_LO | .note_hi + 1 - .start != CH_NOTE_HI | .level - .start != CH_LEVEL | .level + 1 - .start != CH_VOL {
                !error "a channel's code changed its layout"
        }
}

; Loads the next byte of a channel's waveform into its bits, the first bit
; into the carry, and goes on to play it. A waveform of P bits is a table of
; ceil(P / 8) bytes, played from the last byte down to the first, each bit 0
; first; the first byte holds the bits that don't fill a whole byte and a 1
; above them.
!macro reload .bits, .idx, .top, .tab, .level {
        ldy .idx                ; 3
        lda (.tab),y            ; 5/6
        cpy #1                  ; 2     carry: a whole byte, below a new 1
        ror                     ; 2
        dey                     ; 2
        bpl +                   ; 3/2
        ldy .top                ;       past the first byte: from the last again
+       sty .idx                ; 3
        sta .bits               ; 3
        jmp .level              ; 3
}

; ---- reset
start   cld
        ldx #0
        txa
-       dex
        txs
        pha
        bne -                   ; TIA and RAM cleared, the stack at $ff
        ldx #RAM_CODE_BYTES - 1
-       lda ram_image,x
        sta RAM,x
        dex
        bpl -
; The schedule starts a fixed time into a line, so that its VSYNC
; boundaries fall where they belong: the first is the boundary of VSYNC on.
        ldy #1
        sty fslot
        sta WSYNC
        ldx #RESET_WAIT         ; 2
-       dex                     ; 5 * RESET_WAIT - 1
        bne -
        lda #RESET_K            ; 2
        sta TIM1T               ; 4
        jmp vsync
RESET_WAIT      = 10
RESET_K         = 2 * CYCLES_PER_LINE - VS_MARGIN - (2 + 5 * RESET_WAIT - 1 + 2 + 4) - TIMER_LAG - 1
        !if RESET_K < 0 | RESET_K >= EARLY { !error "RESET_K out of range" }

; ---- the sample loop, run from RAM; X counts down the samples of the slot
ram_image
        !pseudopc RAM {
ram_top
-       lda INTIM               ; 4     wait for the boundary: the count passes zero
        cmp #EARLY              ; 2
        bcc -                   ; 2/3
        adc #K_SAMPLE           ; 2     the next boundary, P_SAMPLE after this one
        sta TIM1T               ; 4
ram_synth
ch0     +channel AUDV0, bits0, r0
ch1     +channel AUDV1, bits1, r1
        dex                     ; 2
        bne ram_top             ; 3/2
        jmp slot
r0      jmp reload0
r1      jmp reload1
ram_end
        }
        !if ram_end - RAM != RAM_CODE_BYTES { !error "the sample loop takes ", ram_end - RAM, " bytes, not RAM_CODE_BYTES" }

reload0 +reload bits0, idx0, top0, tab0, ch0 + CH_LEVEL
reload1 +reload bits1, idx1, top1, tab1, ch1 + CH_LEVEL

; ---- between two slots (X = 0): the tick clock, then the slot to come
slot    clc
        !for .i, 0, TICK_BYTES - 1 {
        lda tick + .i
        adc #(TICK_INC >> (8 * .i)) & $ff
        sta tick + .i
        }
        bcc +
        dec ticks
        bpl +
        lda pending             ; the event is over: start the next one, once
        bne +                   ; the last one is all set up (until then the
        lda #3                  ; ticks count on below 0, and the next event
        sta pending             ; is that much shorter: the song keeps time)
+       dec fslot
        bpl +
        lda #SLOTS - 1
        sta fslot
+       ldy fslot
        cpy #2
        bcs work

; ---- Y = 1: VSYNC on, Y = 0: VSYNC off, at the coming boundary
vsync   lda INTIM               ; 4
        cmp #EARLY              ; 2
        bcc vsync               ; 2/3
        adc vs_k,y              ; 4
        sta TIM1T               ; 4
        cmp vs_limit,y          ; 4
        bmi +                   ; 2/3   too late to wait for the line
        sta WSYNC               ; 3
+       tya                     ; 2
        asl                     ; 2
        sta VSYNC               ; 3
        !if PAL {
        dec fcount              ; every third frame, one more sample
        bpl +
        lda #5                  ; (two VSYNC boundaries a frame)
        sta fcount
        inc owed
+       }
        ldx vs_len,y
        jmp ram_synth
vs_k    +vs_k P_VS_OFF
        +vs_k P_VS_ON
vs_limit +vs_limit P_VS_OFF
        +vs_limit P_VS_ON
vs_len  !byte VS_OFF_LEN, VS_ON_LEN

; ---- a slot of SLOT samples (Y = fslot, the carry set). Before it, if
; the schedule isn't behind, a piece of work: the piece takes the place of
; the slot's first sample, which is owed and played at once at the start of
; a later slot that has no piece. None of this before the slot that ends at
; VSYNC on.
work    beq .go                 ; (Y = 2)
        lda INTIM
        adc #WORK_LATE - 1
        cmp #EARLY + WORK_LATE
        bcs .go                 ; behind schedule: nothing more this time
        ldy pending
        bne .piece
        cmp #WORK_LATE - OWED_LATE
        bcc .go                 ; (A: WORK_LATE less the cycles behind)
        lda owed
        beq .go
        dec owed
        ldx #SLOT + 1
        jmp ram_synth
.piece  dec pending
        cpy #3
        bcc .chan
; Reads the next event's duration byte; at the pattern's end, finds the
; next pattern first (and reads next time).
.read   lda ptr
        cmp pend
        lda ptr + 1
        sbc pend + 1
        bcc .event
.next   inc pending
        ldx seqpos
        lda sequence,x
        bne +
        tax                     ; the end marker: from the first entry again
        lda sequence
+       inx
        stx seqpos
        tax                     ; the pattern's number, from 1
        jsr pattern_at
        sta ptr + 1
        sty ptr
        inx
        jsr pattern_at          ; it ends where the next one starts
        sta pend + 1
        sty pend
        jmp .done
.event  jsr next_byte
        sta event
        lsr
        lsr
        sec                     ; ticks: the event's, less 1, less those
        adc ticks               ; that went by since its start was due
        sta ticks
; The piece is done, well after the slot's first boundary: re-armed for the
; next, in place of the sample owed.
.done   lda INTIM
        sec
        adc #K_DONE
        sta TIM1T
        inc owed
        ldx #SLOT - 1
        !byte $2c               ; (skips the next instruction)
.go     ldx #SLOT
        jmp ram_top
; Sets up channel 1 (Y = 2) or 2 (Y = 1) from its entry, unless the event
; leaves it unchanged.
.chan   lsr event
        bcs .go
        ldx chan_offset - 1,y
        jsr next_byte           ; volume * 8 + waveform symbol
        pha
        and #7
        tay
        lda wave_lo,y
        sta tab0,x
        lda wave_hi,y
        sta tab0 + 1,x
        lda wave_top,y
        sta top0,x
        sta idx0,x
        lda #0                  ; the accumulator and the bits at 0: the next
        sta ch0 + CH_ACC_LO,x   ; sample steps into the waveform's first bit
        sta ch0 + CH_ACC_HI,x   ; and sets the channel's level at once (a rest
        sta bits0,x             ; too, which else might not step for seconds)
        jsr next_byte           ; note index
        tay
        lda note_table_lo,y
        sta ch0 + CH_NOTE_LO,x
        lda note_table_hi,y
        sta ch0 + CH_NOTE_HI,x
        pla
        bpl +
        lda #0                  ; a volume field above 15: silence
+       lsr
        lsr
        lsr
        sta ch0 + CH_VOL,x
        bpl .done
chan_offset !byte CHANNEL_BYTES, 0

; The address of pattern X (1 to the number of patterns, plus 1 for the end
; of the last): A = high byte, Y = low byte.
PATTERNS = pattern_lookup_hi - pattern_lookup_lo - 1
pattern_at
        txa
        lsr
        tay
        lda pattern_lookup_hi,y ; bits 8-11: the high half for odd numbers, the low for even
        bcc +
        lsr
        lsr
        lsr
        lsr
+       ora #>$f000
        cpx #PATTERNS + 1
        bcc +
        lda #>ptnEnd            ; (not in the table)
+       ldy pattern_lookup_lo - 1,x
        rts

; The pattern's next byte.
next_byte
        ldy #0
        lda (ptr),y
        inc ptr
        bne +
        inc ptr + 1
+       rts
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
; written, a 1 above them when they don't fill the byte.
!macro wave_byte .wave, .count {
        !set .b = 0
        !for .i, 1, .count {
                +prev_bit .wave
                !set .b = .b | (w_bit << (.count - .i))
        }
        !if .count < 8 { !set .b = .b | (1 << .count) }
        !byte .b
}

; A waveform's table: .period bits, laid out for the reload above: bits 0-7
; of the pattern in the last byte, the bits that don't fill a byte in the
; first.
!macro wave_table .wave, .period {
        !if .period % 8 = 0 { !error "a waveform's period must not be a multiple of 8" }
        !set w_sq = .period
        !set w_p4 = 1
        !set w_p5 = 1
        !set w_p9 = 1
        !set w_d31 = 0
        !set .top = .period >> 3
        +wave_byte .wave, .period - 8 * .top
        !if .top > 0 {
                !for .k, 1, .top { +wave_byte .wave, 8 }
        }
}

tab_square      +wave_table W_SQUARE, 6         ; 3 periods of 2 steps
!ifdef POLY9 {
tab_poly9       +wave_table W_POLY9, 511
}
!ifdef POLY4 {
tab_poly4       +wave_table W_POLY4, 15
}
!ifdef R1813 {
tab_r1813       +wave_table W_R1813, 31
}
!ifdef POLY5 {
tab_poly5       +wave_table W_POLY5, 31
}
!ifdef POLY5_4 {
tab_poly5_4     +wave_table W_POLY5_4, 465
}
!ifdef R1813_POLY4 {
tab_r1813_poly4 +wave_table W_R1813_POLY4, 465
}

; Per waveform symbol: its table and the index of the table's last byte.
!macro wave_column .part, .tab, .period {
        !if .part = 0 { !byte <.tab }
        !if .part = 1 { !byte >.tab }
        !if .part = 2 { !byte .period >> 3 }
}
!macro wave_columns .part {
        +wave_column .part, tab_square, 6
        !ifdef POLY9 { +wave_column .part, tab_poly9, 511 }
        !ifdef POLY4 { +wave_column .part, tab_poly4, 15 }
        !ifdef R1813 { +wave_column .part, tab_r1813, 31 }
        !ifdef POLY5 { +wave_column .part, tab_poly5, 31 }
        !ifdef POLY5_4 { +wave_column .part, tab_poly5_4, 465 }
        !ifdef R1813_POLY4 { +wave_column .part, tab_r1813_poly4, 465 }
}
wave_lo         +wave_columns 0
wave_hi         +wave_columns 1
wave_top        +wave_columns 2
player_end
