// Resource ids of the label tip window.
#pragma once

#define IDD_LABEL_TIP 104
