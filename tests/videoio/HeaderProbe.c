/* Compiled as C: the library's headers must stay usable from plain C. */
#include <stddef.h>

#include "videoio/Videoio.h"

int videoioHeaderProbe(void)
{
    DecodeContext* dc = NULL;
    EncodeSettings settings = {0};
    SeekTable* table = NULL;
    int ok = decoderClose(&dc) == 0 && settings.endIDSet == 0;
    ok = ok && seekTableCreate(&table, 4) == 0;
    seekTableDestroy(&table);
    return ok && table == NULL;
}
