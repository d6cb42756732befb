/*
 * Numeric identifiers for the board dialog template and its button.
 */
#pragma once

#define IDD_BOARD 300
#define IDC_NEXT_PAIR 1301
