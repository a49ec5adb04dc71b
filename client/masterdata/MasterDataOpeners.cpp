// Fills the opener table with the master-data windows. Each group of
// windows registers its own openers; this function calls every group.
#include "MasterDataOpeners.h"

#include "BaseListOpeners.h"
#include "BaseRecordOpeners.h"
#include "OpeningOpeners.h"

void RegisterMasterDataOpeners()
{
    RegisterBaseRecordOpeners();
    RegisterBaseListOpeners();
    RegisterOpeningOpeners();
}
