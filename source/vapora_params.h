// The node's parameter ids, the drop-down values and the editor's group ids
// come from the resource folder's description header, so that the code and
// the attribute editor can never disagree about a saved id.
#pragma once

#include "description/xvapora.h"
