// Everything a plug-in includes to talk to the host.
#pragma once

#include "sdk_data.h"
#include "sdk_description.h"
#include "sdk_gradient.h"
#include "sdk_layers.h"
#include "sdk_logger.h"
#include "sdk_memory.h"
#include "sdk_nodes.h"
#include "sdk_plugin.h"
#include "sdk_render.h"
#include "sdk_startup.h"
#include "sdk_string.h"
#include "sdk_system.h"
#include "sdk_types.h"
