/*
 * The boundary between the host and a plug-in: plain C, versioned tables of
 * function pointers, opaque handles and status codes. Nothing else crosses.
 *
 * The host hands a VhHostTables to c4d_main at start-up (action 1). The
 * plug-in hands a VhNodeCallbacks table to the host when it registers a node
 * type. Every table starts with its own size and version so that either side
 * can tell what the other one knows; a side reads only entries that lie
 * within the size the other side reported.
 *
 * Ownership: a handle returned by a "create"/"alloc"/"clone" operation belongs
 * to the caller until it hands it back through the matching free/release.
 * Every other handle is borrowed and valid only as the operation documents.
 */
#ifndef VAPORA_HOST_ABI_H
#define VAPORA_HOST_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VH_ABI_VERSION 2

/* Hosts older than this cannot run the plug-in. */
#define VH_HOST_VERSION_MIN 2025100

typedef int32_t VhBool; /* 0 false, anything else true */

typedef int32_t VhStatus;
#define VH_OK 0
#define VH_ERROR_MEMORY -1
#define VH_ERROR_FAILED -2
#define VH_ERROR_ARGUMENT -3
#define VH_ERROR_UNSUPPORTED -4

/* ---------------------------------------------------------------- handles */

typedef struct VhNode VhNode; /* any scene node: document, material, shader, render settings */
typedef struct VhContainer VhContainer; /* a parameter container */
typedef struct VhValue VhValue;         /* a generic value */
typedef struct VhString VhString;       /* reference-counted host text */
typedef struct VhLink VhLink;           /* a link to a node, resolved in a document */
typedef struct VhChannel VhChannel;     /* a material channel */
typedef struct VhLayer VhLayer;         /* one layer of a layer shader */
typedef struct VhGradient VhGradient;   /* gradient custom data */
typedef struct VhGradientRenderData VhGradientRenderData;
typedef struct VhResource VhResource;       /* a loaded resource folder */
typedef struct VhDescription VhDescription; /* a description being built */
typedef struct VhInstance VhInstance;       /* a plug-in's per-node object; opaque to the host */

/* ------------------------------------------------------------ plain types */

typedef struct VhVector {
  double x, y, z;
} VhVector;

typedef struct VhMatrix {
  VhVector off, v1, v2, v3;
} VhMatrix;

/* Generic value kinds, also the data types of descriptor levels. Custom data
 * kinds are the custom data type id itself (VH_CUSTOMDATA_GRADIENT). */
#define VH_DTYPE_NONE 0
#define VH_DTYPE_LINK 14
#define VH_DTYPE_INT32 15
#define VH_DTYPE_BOOL 16
#define VH_DTYPE_FLOAT 19
#define VH_DTYPE_STRING 21
#define VH_DTYPE_BUTTON 22 /* descriptions only: a command button */
#define VH_DTYPE_GROUP 23  /* descriptions only: a group of parameters */
#define VH_CUSTOMDATA_GRADIENT 1000481

#define VH_DESCID_MAX_DEPTH 7

typedef struct VhDescLevel {
  int32_t id;
  int32_t dtype;
  int32_t creator;
} VhDescLevel;

typedef struct VhDescId {
  int32_t depth; /* number of levels in use, 0 to VH_DESCID_MAX_DEPTH */
  VhDescLevel levels[VH_DESCID_MAX_DEPTH];
} VhDescId;

/* The render-preparation record. A default record has every field zero and
 * version VH_ABI_VERSION; the document may be set. */
typedef struct VhInitRenderStruct {
  uint32_t size;
  int32_t version;
  VhNode* document; /* the document being rendered, or NULL */
  double time;      /* seconds */
  int32_t threadCount;
  int32_t flags;
} VhInitRenderStruct;

/* The per-sample record. The point comes first: three 64-bit floats. */
typedef struct VhChannelData {
  VhVector p;      /* UVW point */
  VhVector n;      /* surface normal */
  VhVector d;      /* point footprint */
  double t;        /* time */
  int32_t texflag; /* bits 6 to 9: the material channel being sampled */
  int32_t off;
  double scale;
  void* vd; /* host's volume data, or NULL */
} VhChannelData;

#define VH_TEXFLAG_CHANNEL_SHIFT 6
#define VH_TEXFLAG_CHANNEL_MASK 0x3C0

/* A gradient knot, fields in this order. */
typedef struct VhGradientKnot {
  VhVector col;
  double brightness;
  double pos;
  double bias;
  int32_t index;
  int32_t interpolation; /* 2 smooth knot, 3 linear; others host-defined */
} VhGradientKnot;

/* The data of message VH_MSG_DESCRIPTION_COMMAND: starts with the descriptor
 * of the button that was pressed. */
typedef struct VhDescriptionCommand {
  VhDescId id;
} VhDescriptionCommand;

#define VH_MSG_UPDATE 5
#define VH_MSG_DESCRIPTION_COMMAND 18

#define VH_DESCFLAGS_DESC_LOADED 2

/* Library ids for VhLibraryOps.lookup. */
#define VH_LIBRARY_LAYERSHADER 450000055

/* -------------------------------------------------------- the host tables */

typedef struct VhMemoryOps {
  uint32_t size;
  uint32_t version;
  /* NULL when there is no memory. clear != 0 zeroes every byte. */
  void* (*alloc)(size_t bytes, VhBool clear);
  void (*free)(void* memory); /* NULL is ignored */
} VhMemoryOps;

typedef struct VhStringOps {
  uint32_t size;
  uint32_t version;
  /* A new text holding one reference; NULL only when there is no memory. */
  VhString* (*create)(const char* utf8, size_t length);
  void (*retain)(VhString* text);
  void (*release)(VhString* text); /* NULL is ignored */
  /* Copies up to capacity - 1 bytes and a terminating zero into buffer
   * (buffer may be NULL when capacity is 0); returns the full length. */
  size_t (*getUtf8)(const VhString* text, char* buffer, size_t capacity);
} VhStringOps;

typedef struct VhContainerOps {
  uint32_t size;
  uint32_t version;
  /* Reads answer the default when the entry is missing or not a number. */
  double (*getFloat)(const VhContainer* c, int32_t id, double def);
  VhBool (*getBool)(const VhContainer* c, int32_t id, VhBool def);
  int32_t (*getInt32)(const VhContainer* c, int32_t id, int32_t def);
  /* The stored value itself, valid until the entry changes; NULL if none. */
  const VhValue* (*getData)(const VhContainer* c, int32_t id);
  VhStatus (*setFloat)(VhContainer* c, int32_t id, double value);
  VhStatus (*setBool)(VhContainer* c, int32_t id, VhBool value);
  VhStatus (*setInt32)(VhContainer* c, int32_t id, int32_t value);
  VhStatus (*setString)(VhContainer* c, int32_t id, const VhString* value);
  VhStatus (*setLink)(VhContainer* c, int32_t id, VhNode* node);         /* NULL clears */
  VhStatus (*setData)(VhContainer* c, int32_t id, const VhValue* value); /* copied */
} VhContainerOps;

typedef struct VhValueOps {
  uint32_t size;
  uint32_t version;
  VhValue* (*create)(void);        /* kind VH_DTYPE_NONE; NULL when there is no memory */
  void (*destroy)(VhValue* value); /* NULL is ignored */
  void (*setInt32)(VhValue* value, int32_t v);
  void (*setFloat)(VhValue* value, double v);
  /* Stores a copy of custom data of the given type (a VhGradient for
   * VH_CUSTOMDATA_GRADIENT). */
  VhStatus (*setCustomData)(VhValue* value, int32_t type, const void* data);
  /* The custom data held, or NULL when the value holds no data of that type. */
  const void* (*getCustomData)(const VhValue* value, int32_t type);
  int32_t (*getType)(const VhValue* value);
  /* The link handle held, or NULL when the value is no link. */
  const VhLink* (*getLink)(const VhValue* value);
} VhValueOps;

typedef struct VhNodeOps {
  uint32_t size;
  uint32_t version;
  /* A new shader of a registered type, Init already run; NULL on failure. */
  VhNode* (*allocShader)(int32_t type);
  void (*free)(VhNode* node);   /* unlinks first; NULL is ignored */
  void (*remove)(VhNode* node); /* unlinks from its list; the caller owns it */
  /* A new node from the type's allocation and Init, then a copy of the
   * parameter container; never of private fields. NULL on failure. */
  VhNode* (*clone)(const VhNode* node, int32_t copyFlags);
  int32_t (*getType)(const VhNode* node);
  VhNode* (*getOwner)(const VhNode* node);    /* a shader's material, or NULL */
  VhNode* (*getDocument)(const VhNode* node); /* NULL when in no document */
  VhContainer* (*getDataInstance)(VhNode* node);
  VhBool (*setParameter)(VhNode* node, const VhDescId* id, const VhValue* value, int32_t flags);
  VhBool (*message)(VhNode* node, int32_t type, void* data);
  /* The shader base class's own handlers, for plug-ins that pass a call on. */
  VhBool (*baseMessage)(VhNode* node, int32_t type, void* data);
  VhBool (*baseGetDDescription)(VhNode* node, VhDescription* description, int32_t* flags);
  /* The shader whose list holds this shader, or NULL at the top of a
   * material's list and for any other node. */
  VhNode* (*getUp)(const VhNode* node);
} VhNodeOps;

typedef struct VhDocumentOps {
  uint32_t size;
  uint32_t version;
  VhNode* (*getActiveRenderSettings)(VhNode* document); /* NULL if none */
  /* The linked node if it lives in the document and matches the type
   * filter (0: any type); NULL otherwise. */
  VhNode* (*resolveLink)(const VhLink* link, VhNode* document, int32_t typeFilter);
  void (*eventAdd)(int32_t flags); /* the global change event */
} VhDocumentOps;

typedef struct VhMaterialOps {
  uint32_t size;
  uint32_t version;
  VhChannel* (*getChannel)(VhNode* material, int32_t number); /* NULL if none */
  VhNode* (*getChannelShader)(VhChannel* channel);            /* NULL if empty */
  /* Inserts a shader into the material's shader list after pred (NULL: first). */
  void (*insertShader)(VhNode* material, VhNode* shader, VhNode* pred);
  void (*update)(VhNode* material, VhBool preview, VhBool rttm);
} VhMaterialOps;

typedef struct VhShaderOps {
  uint32_t size;
  uint32_t version;
  /* Render preparation of any shader (host-made or plug-in); 0 is OK. */
  int32_t (*initRender)(VhNode* shader, const VhInitRenderStruct* irs);
  void (*freeRender)(VhNode* shader);
  /* Safe from many threads between initRender and freeRender. */
  void (*sample)(VhNode* shader, VhChannelData* cd, VhVector* colour);
} VhShaderOps;

/* The layer-shader library, found through VhLibraryOps.lookup. */
typedef struct VhLayerShaderLibrary {
  uint32_t size;
  uint32_t version;
  VhLayer* (*getFirstLayer)(VhNode* layerShader); /* NULL if none */
  VhLayer* (*getNextLayer)(VhLayer* layer);       /* NULL after the last */
  int32_t (*getLayerType)(const VhLayer* layer);  /* 2: a shader layer */
  /* Copies a layer parameter into value; 0 when it cannot be read. */
  VhBool (*getLayerParameter)(const VhLayer* layer, int32_t id, VhValue* value);
} VhLayerShaderLibrary;

typedef struct VhLibraryOps {
  uint32_t size;
  uint32_t version;
  /* The library table if the host has it and it is at least minSize bytes. */
  const void* (*lookup)(int32_t libraryId, uint32_t minSize);
} VhLibraryOps;

typedef struct VhDescriptionOps {
  uint32_t size;
  uint32_t version;
  /* Loads the registered description of a node type into description. */
  VhBool (*load)(VhDescription* description, int32_t nodeType);
  /* The one descriptor the host asks for, or NULL when it builds them all. */
  const VhDescId* (*getSingleDescId)(const VhDescription* description);
  /* A parameter's description container (entry 1 name, 2 short name, the
   * label the editor shows), or NULL. */
  VhContainer* (*getParameter)(VhDescription* description, const VhDescId* id);
  /* Whether id's levels begin whole's levels (ids compared level by level). */
  VhBool (*isPartOf)(const VhDescId* id, const VhDescId* whole, int32_t* position);
} VhDescriptionOps;

typedef struct VhGradientOps {
  uint32_t size;
  uint32_t version;
  VhGradient* (*alloc)(void); /* NULL on failure */
  void (*free)(VhGradient* gradient);
  VhBool (*setData)(VhGradient* gradient, int32_t id, const VhValue* value);
  int32_t (*insertKnot)(VhGradient* gradient,
                        const VhGradientKnot* knot); /* index, -1 on failure */
  /* Render data for sampling from many threads; *out is set on VH_OK. */
  VhStatus (*prepareRenderData)(const VhGradient* gradient, const VhInitRenderStruct* irs,
                                VhGradientRenderData** out);
  /* Read-only and thread-safe. renderData NULL: the host's default object. */
  void (*calcPixel)(const VhGradientRenderData* renderData, double position, VhVector* colour);
  void (*releaseRenderData)(VhGradientRenderData* renderData); /* NULL is ignored */
} VhGradientOps;

typedef struct VhResourceOps {
  uint32_t size;
  uint32_t version;
  /* Loads a resource folder (symbol headers, descriptions, string tables). */
  VhResource* (*load)(const char* folderUtf8);
  void (*free)(VhResource* resource);
  /* A new reference to string id of the string tables; the empty text when
   * resource is NULL or has no such string. NULL only without memory. */
  VhString* (*loadString)(const VhResource* resource, int32_t id);
} VhResourceOps;

typedef struct VhNodeCallbacks VhNodeCallbacks;

typedef struct VhShaderRegistration {
  uint32_t size;
  int32_t pluginType; /* 1: shader */
  int32_t id;
  const VhString* name;
  int32_t info;
  const VhNodeCallbacks* callbacks; /* must stay valid until the plug-in unloads */
  const char* description;          /* description resource name */
  int32_t diskLevel;
  int32_t apiVersion;
} VhShaderRegistration;

typedef struct VhRegistryOps {
  uint32_t size;
  uint32_t version;
  /* Registers the description `name` of resource for node type id. */
  VhBool (*registerDescription)(int32_t id, const char* name, const VhResource* resource);
  VhBool (*registerShader)(const VhShaderRegistration* registration);
} VhRegistryOps;

#define VH_LOGGER_DEFAULT "net.maxon.core.logger.default"

typedef struct VhSystemOps {
  uint32_t size;
  uint32_t version;
  void (*log)(const char* loggerId, int32_t audience, int32_t writeMeta, const VhString* text,
              const char* file, int32_t line);
  int32_t (*messageDialog)(int32_t style, const VhString* text);
  /* Opens a file with the application the system associates with it. */
  VhBool (*openFile)(const char* pathUtf8);
} VhSystemOps;

typedef struct VhHostTables {
  uint32_t size;
  uint32_t abiVersion;
  int32_t hostVersion;
  const VhMemoryOps* memory;
  const VhStringOps* string;
  const VhContainerOps* container;
  const VhValueOps* value;
  const VhNodeOps* node;
  const VhDocumentOps* document;
  const VhMaterialOps* material;
  const VhShaderOps* shader;
  const VhLibraryOps* library;
  const VhDescriptionOps* description;
  const VhGradientOps* gradient;
  const VhResourceOps* resource;
  const VhRegistryOps* registry;
  const VhSystemOps* system;
} VhHostTables;

/* ------------------------------------------------- the plug-in's callbacks */

/* What a plug-in node type answers for. A NULL entry takes the host's default
 * (message true, description false, enabling true, render info 0, OK).
 * The host calls alloc once per node, destroy once when the node dies. No
 * callback lets a C++ exception out. */
struct VhNodeCallbacks {
  uint32_t size;
  uint32_t version;
  VhInstance* (*alloc)(void); /* NULL: the node cannot be created */
  void (*destroy)(VhInstance* instance);
  /* isCloneInit != 0: the node is a copy, whose parameters are copied in
   * right after. */
  VhBool (*init)(VhInstance* instance, VhNode* node, VhBool isCloneInit);
  void (*free)(VhInstance* instance, VhNode* node);
  VhBool (*message)(VhInstance* instance, VhNode* node, int32_t type, void* data);
  VhBool (*getDDescription)(VhInstance* instance, VhNode* node, VhDescription* description,
                            int32_t* flags);
  VhBool (*getDEnabling)(VhInstance* instance, VhNode* node, const VhDescId* id,
                         const VhValue* value, int32_t flags, const VhContainer* itemDesc);
  int32_t (*initRender)(VhInstance* instance, VhNode* node, const VhInitRenderStruct* irs);
  void (*freeRender)(VhInstance* instance, VhNode* node);
  /* Safe from many threads between initRender and freeRender. */
  void (*output)(VhInstance* instance, const VhNode* node, VhChannelData* cd, VhVector* colour);
  int32_t (*getRenderInfo)(VhInstance* instance, VhNode* node);
};

/* --------------------------------------------------------------- the entry */

/* c4d_main(action, a, b, c):
 *   1 start-up:  a = const VhHostTables*, c = const char* plug-in path (UTF-8)
 *   2 start, 3 shutdown, 4 query, 6 message: a = (intptr_t) message id, b = data */
typedef int32_t (*VhMainFunction)(int32_t action, void* a, void* b, void* c);

#define VH_ACTION_STARTUP 1
#define VH_ACTION_START 2
#define VH_ACTION_SHUTDOWN 3
#define VH_ACTION_QUERY 4
#define VH_ACTION_MESSAGE 6

/* g_maxon: the plug-in's module declaration, read by the host after loading. */
typedef struct VhModuleInfo {
  uint32_t size;
  uint32_t abiVersion;
  const char* moduleId; /* reverse-domain form */
  const char* version;
} VhModuleInfo;

#ifdef __cplusplus
}
#endif

#endif
