; A 4 KB cartridge image: varnel's player and a song that varnel converted.
; Assemble next to the four files varnel wrote:
;     acme -f plain -o song.bin cart.asm            (NTSC)
;     acme -f plain -o song.bin -DPAL=1 cart.asm    (PAL)
; The image is assembled at $0000 and addressed from $f000, so that a song
; too big for the cartridge ends in a message of ours rather than the
; assembler's running out of addresses. The player takes the bytes up to
; `player_end`, the song those from there; `image_bytes` counts both.
        !ifndef PAL { PAL = 0 }
        * = 0
        !pseudopc $f000 {
        !source "def.h"
        !source "player.asm"
        !source "music.asm"
        !if PAL { !source "note_table_pal.h" } else { !source "note_table_ntsc.h" }
        }
image_bytes = *
; (SIZES_ONLY: no image, only the labels that tell the sizes)
        !ifndef SIZES_ONLY {
        !if * > $ffc {
                !error "player and song take ", *, " bytes, more than the 4092 of the cartridge from $f000: make the song smaller"
        } else {
                !fill $ffc - *, $ff
                !word start, start      ; reset, IRQ
        }
        }
