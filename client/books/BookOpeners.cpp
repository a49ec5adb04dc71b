#include "BookOpeners.h"

#include "uOpeners.h"

void RegisterBookOpeners()
{
}
