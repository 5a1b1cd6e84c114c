; A 4 KB cartridge image: varnel's player and a song that varnel converted.
; Assemble next to the four files varnel wrote:
;     acme -f plain -o song.bin cart.asm            (NTSC)
;     acme -f plain -o song.bin -DPAL=1 cart.asm    (PAL)
        * = $f000
        !source "def.h"
        !source "player.asm"
        !source "music.asm"
        !ifdef PAL { !if PAL { !source "note_table_pal.h" } else { !source "note_table_ntsc.h" } } else { !source "note_table_ntsc.h" }
        !if * > $fffc { !error "player and song take ", * - $f000, " bytes, more than the 4092 from $f000" }
        * = $fffc
        !word start, start              ; reset, IRQ
