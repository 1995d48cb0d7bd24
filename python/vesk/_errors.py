"""The module's two errors, both ValueErrors, as the command's two kinds of
failure: an input refused (the command's exit status 1) and a bad argument
(a usage error, exit status 2)."""


class RefusedError(ValueError):
    """An input that the command would refuse, with the command's message.

    The message is every line the command says about the input on standard
    error, joined by `` | `` as the summary's ``message`` column holds them;
    each line names the input and the place (``rest.txt:12: value 12 is not
    a positive interval: 0``; for an array, ``intervals: index 11: ...``).

    Attributes
    ----------
    messages : list of str
        The lines, one by one.
    """

    def __init__(self, message, messages=()):
        super().__init__(message)
        self.messages = list(messages)

    def __reduce__(self):
        return type(self), (str(self), self.messages)


class UsageError(ValueError):
    """A bad argument, named first: ``correct: expected none, auto or ...``.

    What follows the argument's name is the command's message for the
    option of the same name (``--correct``).

    Attributes
    ----------
    argument : str
        The argument's name, as the call spells it.
    """

    def __init__(self, message, argument=None):
        super().__init__(message)
        self.argument = argument

    def __reduce__(self):
        return type(self), (str(self), self.argument)
