// The readers and builders of the state's small item maps (see the end of client/model/records_state.hpp).
#include "client/model/records_state.hpp"

namespace tavorin::client {

#define TAVORIN_STATE_DEFINE_ELEMENT(Map) TAVORIN_STATE_ELEMENT_MAP_INSTANCES(, Map)
TAVORIN_STATE_ELEMENT_MAPS_ITEMS(TAVORIN_STATE_DEFINE_ELEMENT)

}  // namespace tavorin::client
