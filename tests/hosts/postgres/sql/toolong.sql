-- An argument longer than its declared capacity is refused before the call.
SELECT 'before';
SELECT DM_getPredClass(repeat('x', 2049));
SELECT 'after';
