#include "AssetOpeners.h"

void RegisterAssetOpeners()
{
}
