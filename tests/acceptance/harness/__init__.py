"""Shared harness of the acceptance tests: every program's scenarios start
their programs through a Session (see session.py)."""
from .processes import wait_for  # noqa: F401
from .session import WAIT, AcceptanceTest, Session, bin_dir  # noqa: F401
