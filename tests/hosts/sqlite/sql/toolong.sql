SELECT DM_applyClasModelAlias(printf('%.*c', 200, 'x'), '<r/>');
