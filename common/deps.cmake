# The rights string (the start menu's right codes) and the password hashing.
list(APPEND MOFTEN_LIBS PlumeMenuTable Qt6::Network)
