// implemented by the utility library
