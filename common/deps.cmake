# The rights string (the start menu's right codes, the hub, the data layer)
# and the password hashing.
list(APPEND MOFTEN_LIBS PlumeMenuTable PlumeMemoryClient PlumeSuperData Qt6::Network)
