/* The host interface of a Modeler "CommandSequence" plug-in, as this module
 * uses it. This header is the whole boundary between the command and its
 * host: no other file of the module declares a host type.
 *
 * Every function here is called synchronously on the thread that runs the
 * activation, and only while an activation runs [calls-inside-activation]:
 * the tables outlive it, but calling them afterwards is a fault. Records and
 * strings the host hands out stay owned by the host; the plug-in never frees
 * them.
 *
 * The plug-in's promises are named in brackets beside the functions they
 * govern, [like-this]; the simulated host checks each of them by that name.
 */
#ifndef QUORVANE_HOST_LWHOST_H
#define QUORVANE_HOST_LWHOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Identifiers and handles --------------------------------------------- */

/* Four-character code, first character in the top byte. */
typedef unsigned int LWID;
#define LWID_(a, b, c, d) ((((LWID)(a)) << 24) | (((LWID)(b)) << 16) | (((LWID)(c)) << 8) | ((LWID)(d)))

/* Opaque, pointer-sized element handles. Null means "none". Where the plug-in
 * compares or sorts them it takes them as unsigned 64-bit numbers. */
typedef struct st_LWPnt *LWPntID;
typedef struct st_LWPol *LWPolID;

/* Opaque edit state; passed back as the first argument of every edit call,
 * the state of an edit the host opened [edit-state-valid]. */
typedef struct st_EDState *EDStateRef;

/* Polygon types. */
#define LWPOLTYPE_FACE LWID_('F', 'A', 'C', 'E')
#define LWPOLTYPE_CURV LWID_('C', 'U', 'R', 'V')
#define LWPOLTYPE_PTCH LWID_('P', 'T', 'C', 'H')
#define LWPOLTYPE_SUBD LWID_('S', 'U', 'B', 'D')
#define LWPOLTYPE_MBAL LWID_('M', 'B', 'A', 'L')
#define LWPOLTYPE_BONE LWID_('B', 'O', 'N', 'E')

/* Vertex-map types. */
#define LWVMAP_PICK LWID_('P', 'I', 'C', 'K')
#define LWVMAP_WGHT LWID_('W', 'G', 'H', 'T')
#define LWVMAP_MNVW LWID_('M', 'N', 'V', 'W')
#define LWVMAP_TXUV LWID_('T', 'X', 'U', 'V')
#define LWVMAP_MORF LWID_('M', 'O', 'R', 'F')
#define LWVMAP_SPOT LWID_('S', 'P', 'O', 'T')
#define LWVMAP_NORM LWID_('N', 'O', 'R', 'M')
#define LWVMAP_RGB LWID_('R', 'G', 'B', ' ')
#define LWVMAP_RGBA LWID_('R', 'G', 'B', 'A')

/* ---- Constants ------------------------------------------------------------ */

#define LWMODCOMMAND_VERSION 3

/* Activation results. */
#define AFUNC_OK 0
#define AFUNC_BADVERSION 1
#define AFUNC_BADGLOBAL 2
#define AFUNC_BADLOCAL 3

/* Use of a global: transient, not kept past the activation. */
#define GFUSE_TRANSIENT 0

/* Selection mode of an edit (EltOpSelect). GLOBAL treats every element as
 * selected; USER and DIRECT report the user's selection. */
typedef int EltOpSelect;
#define OPSEL_GLOBAL 0
#define OPSEL_USER 1
#define OPSEL_DIRECT 2

/* Layers a scan visits (EltOpLayer). */
typedef int EltOpLayer;
#define OPLYR_FG 1
#define OPLYR_BG 2

/* Element flags of EDPointInfo and EDPolygonInfo. */
#define EDDF_SELECT 1

/* Edit results (EDError). */
typedef int EDError;
#define EDERR_NONE 0
#define EDERR_NOMEMORY 1
#define EDERR_BADLAYER 2
#define EDERR_BADSURF 3
#define EDERR_USERABORT 4
#define EDERR_BADARGS 5
#define EDERR_BADVMAP 6

/* ---- Element records ------------------------------------------------------ */

/* A point as a scan or pointInfo reports it. Valid until the callback returns
 * (scan) or until the next edit call (pointInfo). */
typedef struct st_EDPointInfo {
    LWPntID pnt;
    int layer;          /* 1-based layer number */
    int flags;          /* EDDF_SELECT */
    double position[3]; /* x, y, z */
} EDPointInfo;

/* A polygon as a scan reports it. `points` and `surface` are host storage,
 * valid until the callback returns. */
typedef struct st_EDPolygonInfo {
    LWPolID pol;
    int layer;
    int flags;
    int numPnts;
    const LWPntID *points;
    const char *surface;
    LWID type;
} EDPolygonInfo;

/* A scan callback returns one of the EDError codes above
 * [scan-callback-known-result]. */
typedef EDError EDPointScanFunc(void *userData, const EDPointInfo *point);
typedef EDError EDPolyScanFunc(void *userData, const EDPolygonInfo *polygon);

/* ---- Mesh edit ------------------------------------------------------------ */

typedef struct st_MeshEditOp {
    EDStateRef state;

    /* Ends the edit: EDERR_NONE keeps what it added, any other code undoes
     * it; result is one of the EDError codes [done-known-result] and selm is
     * 0 [done-selm-zero]. Called once [done-once], never from inside one of
     * the edit's scans [done-outside-scans], and before the activation
     * returns [edits-closed-on-return]. The MeshEditOp must not be used
     * afterwards [edit-unused-after-done]. */
    void (*done)(EDStateRef, EDError result, int selm);
    /* Calls fn once per point of the layers (OPLYR_FG, OPLYR_BG or both
     * [scan-known-layers]), one at a time, with a record the host owns. Stops
     * at the first result other than EDERR_NONE and returns a nonzero EDError
     * then; EDERR_NONE when every call returned it. */
    EDError (*pointScan)(EDStateRef, EDPointScanFunc *fn, void *userData, EltOpLayer layers);
    /* As pointScan, for polygons. May be called from inside a scan callback. */
    EDError (*polyScan)(EDStateRef, EDPolyScanFunc *fn, void *userData, EltOpLayer layers);
    /* The record of a point; host-owned, never null for a live point. Point
     * handles are ones the host handed out [point-handle-known]. */
    EDPointInfo *(*pointInfo)(EDStateRef, LWPntID point);
    /* Writes the polygon's unit normal; nonzero when it has one. Polygon
     * handles are ones the host handed out [polygon-handle-known]. */
    int (*polyNormal)(EDStateRef, LWPolID polygon, double normal[3]);
    /* Adds a point to the foreground; its handle, or null on failure. */
    LWPntID (*addPoint)(EDStateRef, double xyz[3]);
    /* Adds a polygon to the foreground from numPnts points, taking what the
     * template has besides type and surface; its handle, or null. points is
     * given when numPnts is above 0 [add-poly-point-list] and names points
     * of the layer the polygon joins [add-poly-points-of-its-layer]. */
    LWPolID (*addPoly)(EDStateRef, LWID type, LWPolID templatePolygon, const char *surface, int numPnts,
                       const LWPntID *points);
    /* Selects the map (type, name) for pointVGet and pointVPGet. vmapID is
     * null. Returns an opaque non-null token, or null when there is no map. */
    void *(*pointVSet)(EDStateRef, void *vmapID, LWID type, const char *name);
    /* Reads the point's value in the selected map into val (dimension floats);
     * nonzero when it has one. Comes after a pointVSet that found a map
     * [vmap-selected-before-read]. */
    int (*pointVGet)(EDStateRef, LWPntID point, float *val);
    /* Reads the value the point holds for that polygon in particular. */
    int (*pointVPGet)(EDStateRef, LWPntID point, LWPolID polygon, float *val);
    /* Sets the point's value in the map (type, name), creating the map when
     * needed. val holds dim floats, and is given when dim is above 0
     * [vmap-write-has-values]. */
    EDError (*pntVMap)(EDStateRef, LWPntID point, LWID type, const char *name, int dim, const float *val);
    /* Sets the value the point holds for that polygon in particular: the
     * point stands at a corner of the polygon [per-polygon-value-at-corner]. */
    EDError (*pntVPMap)(EDStateRef, LWPntID point, LWPolID polygon, LWID type, const char *name, int dim,
                        const float *val);
} MeshEditOp;

/* Opens an edit; null when none can be opened. pntBuf and polBuf are 0
 * [edit-begin-buffers-zero]; the edit opened before is closed first
 * [one-edit-at-a-time]. */
typedef MeshEditOp *MeshEditBegin(int pntBuf, int polBuf, EltOpSelect select);

/* The local record of a "CommandSequence" activation. */
typedef struct st_LWModCommand {
    const char *argument; /* command arguments, host-owned; unused here */
    void *data;           /* host-private */
    MeshEditBegin *editBegin;
} LWModCommand;

/* ---- Globals --------------------------------------------------------------- */

/* Returns the named host table, or null. Tables are host-owned and live as
 * long as the host. */
typedef void *GlobalFunc(const char *name, int use);

#define LWOBJECTFUNCS_GLOBAL "Scene Objects 6"
#define LWMESSAGEFUNCS_GLOBAL "Info Messages 2"
#define LWDYNAMONITORFUNCS_GLOBAL "LWM: Dynamic Monitor"

/* "Scene Objects 6": the vertex-map list. Type 0 means all types together. */
typedef struct st_LWObjectFuncs {
    /* Number of maps of the type; they are indexed 0 to n-1. */
    int (*numVMaps)(LWID type);
    /* Type of map `index` among all maps. */
    LWID (*vmapType)(int index);
    /* Name of map `index` of the type; host-owned. */
    const char *(*vmapName)(LWID type, int index);
    /* Dimension of map `index` of the type. */
    int (*vmapDim)(LWID type, int index);
} LWObjectFuncs;

/* "Info Messages 2": dialogs. Strings are the caller's. */
typedef struct st_LWMessageFuncs {
    void (*info)(const char *title, const char *text);
    void (*error)(const char *title, const char *text);
    void (*warning)(const char *title, const char *text);
} LWMessageFuncs;

/* A progress monitor; `data` is passed back to each of its functions. */
typedef struct st_LWMonitor {
    void *data;
    /* Starts the monitor with the number of steps to come; once
     * [monitor-init-once]. */
    void (*init)(void *data, unsigned int total);
    /* Advances by n steps; nonzero once the user has asked to cancel. After
     * init [monitor-init-before-step], never after done
     * [monitor-no-step-after-done]. */
    int (*step)(void *data, unsigned int n);
    /* Ends the monitor's display; once [monitor-done-once]. */
    void (*done)(void *data);
} LWMonitor;

/* "LWM: Dynamic Monitor": creates and destroys monitors. */
typedef struct st_DynaMonitorFuncs {
    /* A new monitor the caller must destroy before the activation returns
     * [monitors-destroyed-on-return], or null. Strings are copied. */
    LWMonitor *(*create)(const char *title, const char *caption);
    /* Destroys the monitor, once [monitor-destroy-once]; none of its
     * functions is called afterwards [monitor-unused-after-destroy]. */
    void (*destroy)(LWMonitor *monitor);
} DynaMonitorFuncs;

/* ---- Activation and module descriptor ------------------------------------- */

/* The activation function of a server: version, the global function, the
 * class's local record (an LWModCommand here), the server's data. */
typedef int ActivateFunc(int version, GlobalFunc *global, void *local, void *serverData);

typedef struct st_ServerTagInfo {
    const char *string;
    unsigned int tag;
} ServerTagInfo;

typedef struct st_ServerRecord {
    const char *className;
    const char *name;
    ActivateFunc *activate;
    const ServerTagInfo *tagInfo;
} ServerRecord;

#define MOD_SYSSYNC 0x04121994u
#define MOD_SYSVER 3u
#define MOD_MACHINE 0x300u

typedef struct st_ModuleDescriptor {
    unsigned int sysSync;
    unsigned int sysVersion;
    unsigned int sysMachine;
    unsigned int reserved; /* 0 */
    void *(*startup)(void);
    void (*shutdown)(void *serverData);
    const ServerRecord *serverDefs;
} ModuleDescriptor;

#ifdef __cplusplus
}
#endif

#endif
