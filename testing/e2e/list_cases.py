"""Prints what unittest finds to run in a test module, one name a line: each
class of the module's own that holds tests, in the module's order, or with
--methods each test as Class.method. The build registers a CTest test for
each, so that a class added to a module runs without a list to add it to
(cmake/python.cmake's e2e_cases).

Usage: python3 -m list_cases [--methods] MODULE, in MODULE's folder with the
PYTHONPATH the tests run with: importing the module is finding it as the
tests do."""
import argparse
import importlib
import unittest


def cases(module_name, methods):
    module = importlib.import_module(module_name)
    found = []

    def walk(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                walk(test)
            elif type(test).__module__ == module.__name__:
                name = type(test).__name__
                if methods:
                    found.append(f"{name}.{test._testMethodName}")
                elif name not in found:
                    found.append(name)

    walk(unittest.defaultTestLoader.loadTestsFromModule(module))
    # In the module's order of classes, which CTest then keeps.
    order = list(vars(module))
    return sorted(found, key=lambda name: order.index(name.split(".")[0]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--methods", action="store_true", help="each test method, as Class.method")
    parser.add_argument("module")
    arguments = parser.parse_args()
    for name in cases(arguments.module, arguments.methods):
        print(name)


if __name__ == "__main__":
    main()
