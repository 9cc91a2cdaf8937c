// Shadows the GUI module for the logic library: logic must not need a display.
#error "A GUI header was included in the logic library (ormelin_core)."
