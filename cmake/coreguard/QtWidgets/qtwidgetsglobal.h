// Shadows the widget module for the logic library: logic must not need a display.
#error "A widget header was included in the logic library (ormelin_core)."
