"""The release this package belongs to. Written by codegen/version.py from
the project version in CMakeLists.txt; do not edit."""
__version__ = "1.1.0"
