// Start-up sequence of the document: runs last, once every subsystem's
// functions and tables exist.
