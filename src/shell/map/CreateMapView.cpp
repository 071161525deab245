/*
 * Builds the map view that VIDORRA_WEB_MAP selects at compile time.
 */
#include "CMapView.h"

#ifdef VIDORRA_WEB_MAP
#include "CMapIECtrl.h"
#else
#include "CMapStandIn.h"
#endif

CMapView* CreateMapView()
{
#ifdef VIDORRA_WEB_MAP
    return new CMapIECtrl;
#else
    return new CMapStandIn;
#endif
}
