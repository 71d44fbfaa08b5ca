// The unit that gives each shared precompiled header (vantor_precompile) a target to build it.
