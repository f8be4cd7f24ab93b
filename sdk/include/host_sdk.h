// Everything a plug-in includes to talk to the host.
#pragma once

#include "host_data.h"
#include "host_description.h"
#include "host_gradient.h"
#include "host_layers.h"
#include "host_logger.h"
#include "host_memory.h"
#include "host_nodes.h"
#include "host_plugin.h"
#include "host_render.h"
#include "host_startup.h"
#include "host_string.h"
#include "host_system.h"
#include "host_types.h"
