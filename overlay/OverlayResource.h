// Resource ids of the overlay window.
#pragma once

#define IDD_OVERLAY 103
