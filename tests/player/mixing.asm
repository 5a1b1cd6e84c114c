; A cartridge that measures how the console mixes its two sound channels:
; both channels' control registers stay 0 (the output held at 1), and for
; each pair of volumes (a, b) in "pairs.asm" (a byte a * 16 + b each,
; ended by 0) both volume registers switch between 0 and the pair every 8
; scan lines (a 981 Hz square wave) for SOUND frames, then stay 0 for GAP
; frames. Frames of 262 lines, VSYNC on for 3 of them.
;     acme -f plain -o mixing.bin mixing.asm    (next to pairs.asm)
        * = $f000
VSYNC   = $00
WSYNC   = $02
AUDV0   = $19
AUDV1   = $1a
SOUND   = 6
GAP     = 3
index   = $80               ; the pair's place in the table
frames  = $81               ; frames of the pair so far
vol0    = $82
vol1    = $83

start   sei
        cld
        ldx #0
        txa
-       dex
        txs
        pha
        bne -               ; TIA and RAM cleared
frame   lda #2
        sta VSYNC
        sta WSYNC
        sta WSYNC
        sta WSYNC
        lda #0
        sta VSYNC
        sta vol0
        sta vol1
        lda frames
        cmp #SOUND
        bcs +
        ldy index
        lda pairs,y
        beq +               ; (after the last pair: silence)
        lsr
        lsr
        lsr
        lsr
        sta vol0
        lda pairs,y
        and #15
        sta vol1
+       sta WSYNC           ; 3 lines, then 256: 262 with VSYNC's
        sta WSYNC
        sta WSYNC
        ldx #0
line    sta WSYNC
        txa
        and #8
        beq off
        lda vol0
        sta AUDV0
        lda vol1
        sta AUDV1
        jmp next
off     lda #0
        sta AUDV0
        sta AUDV1
next    dex
        bne line
        inc frames
        lda frames
        cmp #SOUND + GAP
        bne frame
        lda #0
        sta frames
        ldy index
        lda pairs,y
        beq frame
        inc index
        jmp frame

pairs   !source "pairs.asm"

        * = $fffc
        !word start, start
