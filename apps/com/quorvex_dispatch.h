// The compiled-in type information of IVORNQuorvex and of the event interface.
#pragma once

#include "platform/com/dispatch_table.h"

const DispInterface& QuorvexDispatchTable();
const DispInterface& QuorvexEventsDispatchTable();
