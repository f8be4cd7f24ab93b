// What the start-up code behind c4d_main keeps, and the three functions it
// hands control to, which every plug-in defines.
#pragma once

#include "sdk_string.h"
#include "sdk_types.h"

Bool PluginStart();
Bool PluginMessage(Int32 id, void* data);
void PluginEnd();

// The folder that holds the plug-in file; empty before start-up.
Filename GetPluginFolder();
// Loads the folder res in the plug-in's folder on the first request; later
// requests answer the first outcome.
Bool LoadPluginResources();
// A string of the plug-in's string tables; the empty text without resources.
String LoadResourceString(Int32 id);
// The loaded resources, or nullptr.
const VhResource* GetPluginResource();
