#pragma once
// The program objects the page readers consult (options, eBay clock), made
// once per fuzz run with a data folder of their own under /tmp.
#include <stdlib.h>

#include "core/EbayTime.h"
#include "core/Globals.h"

inline void SetUpParserFuzzing() {
    static char folder[] = "/tmp/qv-fuzz-parsers-XXXXXX";
    if (mkdtemp(folder)) setenv("XDG_DATA_HOME", folder, 1);
    static CGlobals globals;
    static CEbayTime ebayTime;
}
