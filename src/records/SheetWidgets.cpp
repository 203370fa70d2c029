#include "SheetWidgets.h"
