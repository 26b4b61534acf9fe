#include "FoldersFixture.h"
